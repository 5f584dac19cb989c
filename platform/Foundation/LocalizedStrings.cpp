#include "Foundation/LocalizedStrings.h"

#include "Foundation/FileUtilities.h"

#include <algorithm>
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

std::string LocalizedStrings::localizedString(std::string_view key, std::string_view value, std::string_view table) const {
    if (table.empty()) table = "Localizable";
    {
        std::lock_guard lock(mutex_);
        for (const std::string& language : languages_)
            if (auto text = tableFor(language, table).string(key)) return *text;
    }
    return std::string(value.empty() ? key : value);
}

}  // namespace vorn
