#include "DVYSortingSupport.h"

#include "DVYLog.h"

#include <regex>

namespace {

// The first UTF-16 unit of a UTF-8 string (a unit above the BMP reads as a high surrogate).
std::optional<char16_t> firstUnit(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const auto b = static_cast<unsigned char>(s[0]);
    std::uint32_t cp = b;
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (length > 1 && s.size() >= length) {
        cp = b & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    if (cp > 0xFFFF) return char16_t(0xD800 + ((cp - 0x10000) >> 10));
    return char16_t(cp);
}

int localizedCompare(std::string_view a, std::string_view b) {
    // Letters compare without regard to case first, then as written.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

int naturalCompare(const vorn::Value& a, const vorn::Value& b) {
    if (a.isDate() && b.isDate()) {
        const double d = a.asDate()->timeIntervalSinceDate(*b.asDate());
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    if (a.isNumber() && b.isNumber()) {
        const double d = a.doubleValue() - b.doubleValue();
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    if (a.isString() && b.isString()) return localizedCompare(*a.asString(), *b.asString());
    // Missing values go first, as nil does.
    if (a.isNull() != b.isNull()) return a.isNull() ? -1 : 1;
    return 0;
}

}  // namespace

DVYSortingSupport& DVYSortingSupport::sharedInstance() {
    static DVYSortingSupport instance;
    return instance;
}

bool DVYSortingSupport::isSpecialCharacter(char16_t u) {
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return false;
    if (u < 0xC0) return true;                                     // digits, symbols, Latin-1 punctuation
    if (u == 0xD7 || u == 0xF7) return true;                       // × ÷
    if (u >= 0x2000 && u <= 0x2BFF) return true;                   // punctuation, symbols, arrows, shapes
    if (u >= 0x3000 && u <= 0x303F) return true;                   // CJK punctuation
    if (u >= 0xFF00 && u <= 0xFF20) return true;                   // full-width digits and symbols
    if (u >= 0xD800 && u <= 0xDFFF) return true;                   // outside the BMP: emoji and the like
    return false;
}

int DVYSortingSupport::compareSpecialCharacters(std::string_view a, std::string_view b) {
    auto ua = firstUnit(a), ub = firstUnit(b);
    const bool aSpecial = ua && isSpecialCharacter(*ua);
    const bool bSpecial = ub && isSpecialCharacter(*ub);
    if (aSpecial && !bSpecial) return 1;
    if (!aSpecial && bSpecial) return -1;
    return localizedCompare(a, b);
}

DVYContactSortOrder DVYSortingSupport::contactSortOrderForText(std::string_view text) {
    static const std::regex pattern("<[a-z]+>");
    std::match_results<std::string_view::const_iterator> match;
    DVYContactSortOrder order = DVYContactSortOrder::GivenName;
    if (std::regex_search(text.begin(), text.end(), match, pattern) && match.str() == "<byfamilyname>")
        order = DVYContactSortOrder::FamilyName;
    DVYLog().notice("Contact sort order: %{public}s", order == DVYContactSortOrder::FamilyName ? "family name" : "given name");
    return order;
}

DVYContactSortOrder DVYSortingSupport::contactSortOrder() const { return contactSortOrderForText(sortOrderText_); }

DVYSortDescriptor DVYSortingSupport::sortDescriptorWithKey(std::string key, std::int64_t comparatorType) const {
    switch (comparatorType) {
        case 0: {
            const DVYContactSortOrder order = contactSortOrder();
            return {std::move(key), true, [order](const vorn::Value& a, const vorn::Value& b) {
                        auto part = [](const vorn::Value& v, const char* k) {
                            const vorn::Dictionary* d = v.asDictionary();
                            return d ? d->string(k).value_or("") : std::string();
                        };
                        const char* first = order == DVYContactSortOrder::FamilyName ? "familyName" : "givenName";
                        const char* second = order == DVYContactSortOrder::FamilyName ? "givenName" : "familyName";
                        if (int c = localizedCompare(part(a, first), part(b, first))) return c;
                        return localizedCompare(part(a, second), part(b, second));
                    }};
        }
        case 1:
            return {std::move(key), true, [](const vorn::Value& a, const vorn::Value& b) {
                        return compareSpecialCharacters(a.asString() ? *a.asString() : "", b.asString() ? *b.asString() : "");
                    }};
        case 3:
            return {std::move(key), false, [](const vorn::Value& a, const vorn::Value& b) { return -naturalCompare(a, b); }};
        default:
            return {std::move(key), true, naturalCompare};
    }
}
