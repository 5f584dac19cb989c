#include "Foundation/LocalizedStrings.h"

#include "Foundation/FileUtilities.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdlib>

namespace vorn {

namespace {

constexpr std::size_t kMaxTableBytes = 8u << 20;

bool isPlainName(std::string_view s) {
    return !s.empty() && s.find('/') == std::string_view::npos && s != "." && s != ".." && s.find('\0') == std::string_view::npos;
}

void addLanguage(std::vector<std::string>& list, std::string language) {
    if (!isPlainName(language)) return;
    if (std::find(list.begin(), list.end(), language) == list.end()) list.push_back(std::move(language));
}

}  // namespace

std::vector<std::string> LocalizedStrings::processLanguages() {
    std::vector<std::string> out;
    if (const char* list = std::getenv("VORN_LANGUAGES"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            addLanguage(out, std::string(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return out;
    }
    if (const char* lang = std::getenv("LANG"); lang && *lang) {
        std::string_view l(lang);
        l = l.substr(0, l.find_first_of(".@"));
        if (l != "C" && l != "POSIX") {
            addLanguage(out, std::string(l));                            // "de_DE"
            addLanguage(out, std::string(l.substr(0, l.find('_'))));  // "de"
        }
    }
    return out;
}

LocalizedStrings::LocalizedStrings(std::string resourcesFolder, std::vector<std::string> preferredLanguages,
                                   std::string developmentLanguage)
    : folder_(std::move(resourcesFolder)) {
    if (preferredLanguages.empty()) preferredLanguages = processLanguages();
    for (auto& language : preferredLanguages) addLanguage(languages_, std::move(language));
    addLanguage(languages_, std::move(developmentLanguage));
}

const Dictionary& LocalizedStrings::tableFor(const std::string& language, std::string_view table) const {
    std::string name = language + "/" + std::string(table);
    if (auto it = tables_.find(name); it != tables_.end()) return it->second;
    Dictionary strings;
    if (isPlainName(table)) {
        auto value = readPropertyListFile(folder_ + "/" + language + ".lproj/" + std::string(table) + ".strings",
                                          {.maxBytes = kMaxTableBytes});
        if (value && value->asDictionary()) strings = *value->asDictionary();
    }
    return tables_.emplace(std::move(name), std::move(strings)).first->second;
}

std::optional<std::string> LocalizedStrings::textForKey(std::string_view key, std::string_view table) const {
    if (table.empty()) table = "Localizable";
    std::lock_guard lock(mutex_);
    for (const std::string& language : languages_)
        if (auto text = tableFor(language, table).string(key)) return *text;
    return std::nullopt;
}

std::string LocalizedStrings::localizedString(std::string_view key, std::string_view value, std::string_view table) const {
    if (auto text = textForKey(key, table)) return *text;
    return std::string(value.empty() ? key : value);
}

std::vector<std::string> LocalizedStrings::localizations() const {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view suffix = ".lproj";
        if (name.size() <= suffix.size() || !name.ends_with(suffix) || !entry.is_directory(error)) continue;
        addLanguage(out, name.substr(0, name.size() - suffix.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> LocalizedStrings::preferredLocalizations(const std::vector<std::string>& available,
                                                                  const std::vector<std::string>& preferred) {
    auto normalized = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    for (const std::string& language : preferred) {
        // The language, then each shorter form down to its language code.
        for (std::string form = normalized(language); !form.empty();) {
            for (const std::string& localization : available)
                if (normalized(localization) == form) return {localization};
            const auto dash = form.rfind('-');
            form = dash == std::string::npos ? std::string() : form.substr(0, dash);
        }
    }
    return {};
}

}  // namespace vorn
