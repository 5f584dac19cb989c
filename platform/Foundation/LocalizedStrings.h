// Localised texts of a bundle: string tables looked up by key, in the user's
// languages, then the development language, then the given default.
//
//   <resources>/<language>.lproj/<table>.strings    a property list: key -> text
//
//   LocalizedStrings strings(resourcesFolder);                  // development language "en"
//   std::string title = strings.localizedString("Teacher", "", "Localizable");
//
// When no table has the key, the given value is returned, or the key itself
// when that value is empty. Tables are read once and cached; a missing or
// corrupt table counts as empty. Thread-safe.
#pragma once

#include "Foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class LocalizedStrings {
public:
    // preferredLanguages: most preferred first; empty means the process's
    // languages ($VORN_LANGUAGES, comma-separated, else $LANG such as "de_DE.UTF-8").
    explicit LocalizedStrings(std::string resourcesFolder, std::vector<std::string> preferredLanguages = {},
                              std::string developmentLanguage = "en");

    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = "Localizable") const;

    // The text for `key` from the first table in lookup order that has it; none when no table has it.
    std::optional<std::string> textForKey(std::string_view key, std::string_view table = "Localizable") const;

    const std::vector<std::string>& languages() const { return languages_; }  // in lookup order
    static std::vector<std::string> processLanguages();

    // The localizations the resources folder holds (its "<language>.lproj" folders), sorted.
    std::vector<std::string> localizations() const;
    // Which of `available` serve `preferred` (most preferred first): the
    // localization of the first preferred language that any serves, the
    // language itself or else the nearest shorter form ("pt_BR" or "pt-BR"
    // take "pt", "zh-Hant-TW" takes "zh-Hant", else "zh"); separators and case
    // do not count. Empty when none serves any.
    static std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                           const std::vector<std::string>& preferred);

private:
    const Dictionary& tableFor(const std::string& language, std::string_view table) const;  // with mutex_ held

    std::string folder_;
    std::vector<std::string> languages_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Dictionary, std::less<>> tables_;  // "<language>/<table>"
};

}  // namespace vorn
