#include "Contacts/PersonNameFormatter.h"

#include "DeviceServices/DSLocale.h"
#include "Foundation/UserDefaults.h"

#include <QString>
#include <QList>
#include <QStringView>

#include <array>
#include <vector>

namespace vorn::contacts {

namespace {

bool isEastAsianCodePoint(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||    // Hangul Jamo
           (c >= 0x2E80 && c <= 0x2FDF) ||    // CJK radicals
           (c >= 0x3040 && c <= 0x30FF) ||    // Hiragana, Katakana
           (c >= 0x3130 && c <= 0x318F) ||    // Hangul compatibility Jamo
           (c >= 0x31F0 && c <= 0x31FF) ||    // Katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||    // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||    // CJK unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||    // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||    // CJK compatibility ideographs
           (c >= 0xFF66 && c <= 0xFF9F) ||    // half-width Katakana
           (c >= 0x20000 && c <= 0x2FA1F);    // CJK extensions B-F
}

std::string language(std::string_view localeIdentifier) {
    std::string id = localeIdentifier.empty() ? DSLocale::currentLocaleIdentifier() : std::string(localeIdentifier);
    auto cut = id.find_first_of("_-@.");
    if (cut != std::string::npos) id.resize(cut);
    for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

void append(std::string& out, const std::string& part, bool spaced) {
    if (part.empty()) return;
    if (!out.empty() && spaced) out += ' ';
    out += part;
}

}  // namespace

const char* toString(PersonNameOrder order) {
    switch (order) {
    case PersonNameOrder::Default: return "Default";
    case PersonNameOrder::GivenNameFirst: return "GivenNameFirst";
    case PersonNameOrder::FamilyNameFirst: return "FamilyNameFirst";
    }
    return "?";
}

bool PersonNameFormatter::isEastAsianScript(std::string_view text) {
    bool any = false;
    for (char32_t c : QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4()) {
        if (!QChar::isLetter(c)) continue;
        if (!isEastAsianCodePoint(c)) return false;
        any = true;
    }
    return any;
}

std::string PersonNameFormatter::firstLetter(std::string_view text) {
    auto ucs = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUcs4();
    if (ucs.isEmpty() || !QChar::isLetter(ucs.front())) return {};
    char32_t first = ucs.front();
    return QString::fromUcs4(&first, 1).toUpper().toStdString();
}

PersonNameOrder PersonNameFormatter::localeNameOrder(std::string_view localeIdentifier) {
    static constexpr std::array<std::string_view, 6> familyFirst{"ja", "ko", "zh", "vi", "hu", "mn"};
    std::string lang = language(localeIdentifier);
    for (auto l : familyFirst)
        if (lang == l) return PersonNameOrder::FamilyNameFirst;
    return PersonNameOrder::GivenNameFirst;
}

PersonNameOrder PersonNameFormatter::userNameOrderOverride() {
    auto defaults = UserDefaults::makeForSystem(kContactsPreferencesDomain);
    if (!defaults) return PersonNameOrder::Default;
    switch ((*defaults)->integerForKey(kPersonNameOrderPreferenceKey)) {
    case 1: return PersonNameOrder::GivenNameFirst;
    case 2: return PersonNameOrder::FamilyNameFirst;
    default: return PersonNameOrder::Default;
    }
}

PersonNameOrder PersonNameFormatter::nameOrderForComponents(const PersonNameComponents& names, bool usingUserOverrides,
                                                            std::string_view localeIdentifier) {
    if (usingUserOverrides)
        if (auto chosen = userNameOrderOverride(); chosen != PersonNameOrder::Default) return chosen;
    std::string both = names.givenName + names.familyName;
    if (!both.empty() && isEastAsianScript(both)) return PersonNameOrder::FamilyNameFirst;
    return localeNameOrder(localeIdentifier);
}

namespace {
// "Ada L.", or "Lovelace A." in family-first order; a missing part leaves the other alone.
std::string givenNameWithFamilyInitial(const PersonNameComponents& names, bool familyFirst) {
    const std::string& whole = familyFirst ? names.familyName : names.givenName;
    const std::string& initialOf = familyFirst ? names.givenName : names.familyName;
    const std::string initial = PersonNameFormatter::firstLetter(initialOf);
    if (whole.empty()) return initialOf;
    if (initial.empty()) return whole;
    return whole + " " + initial + ".";
}
}  // namespace

std::string PersonNameFormatter::localizedShortName(const PersonNameComponents& names, PersonShortNameFormat format,
                                                    std::string_view localeIdentifier) {
    if (format == PersonShortNameFormat::Default || isEastAsianScript(names.givenName + names.familyName))
        return localizedString(names, PersonNameStyle::Short, localeIdentifier);
    return givenNameWithFamilyInitial(names, nameOrderForComponents(names, true, localeIdentifier) == PersonNameOrder::FamilyNameFirst);
}

std::string PersonNameFormatter::localizedString(const PersonNameComponents& names, PersonNameStyle style,
                                                 std::string_view localeIdentifier) {
    bool familyFirst = nameOrderForComponents(names, true, localeIdentifier) == PersonNameOrder::FamilyNameFirst;
    std::string out;
    switch (style) {
    case PersonNameStyle::Short:
        return names.givenName.empty() ? names.familyName : names.givenName;
    case PersonNameStyle::Abbreviated: {
        std::string g = firstLetter(names.givenName), f = firstLetter(names.familyName);
        return familyFirst ? f + g : g + f;
    }
    case PersonNameStyle::GivenNameWithFamilyInitial:
        if (isEastAsianScript(names.givenName + names.familyName)) return localizedString(names, PersonNameStyle::Medium, localeIdentifier);
        return givenNameWithFamilyInitial(names, familyFirst);
    case PersonNameStyle::Medium: {
        bool spaced = !isEastAsianScript(names.givenName + names.familyName);
        append(out, familyFirst ? names.familyName : names.givenName, spaced);
        append(out, familyFirst ? names.givenName : names.familyName, spaced);
        return out;
    }
    case PersonNameStyle::Default:
    case PersonNameStyle::Long: {
        std::vector<const std::string*> parts;
        if (familyFirst)
            parts = {&names.namePrefix, &names.familyName, &names.givenName, &names.middleName, &names.nameSuffix};
        else
            parts = {&names.namePrefix, &names.givenName, &names.middleName, &names.familyName, &names.nameSuffix};
        std::string letters;
        for (auto* p : parts) letters += *p;
        bool spaced = !isEastAsianScript(letters);
        for (auto* p : parts) append(out, *p, spaced);
        return out;
    }
    }
    return out;
}

}  // namespace vorn::contacts
