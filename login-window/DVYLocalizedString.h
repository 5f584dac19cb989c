// The window's texts: its main table Resources/<language>.lproj/Localizable.strings
// beside the program, in the process's languages. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

std::string DVYLocalizedString(const std::string& key);
// The text for `key` used as a format with one string argument (its "%@").
std::string DVYLocalizedStringWithFormat(const std::string& key, const std::string& argument);
// The text for `key` in the one table of the window's localizations that
// serves `languages` best (a user's preferred languages, most preferred
// first); none when the key or the list is empty, no localization serves the
// list, its table is missing or has no such key.
std::optional<std::string> DVYLocalizedStringForLanguages(const std::string& key, const std::vector<std::string>& languages);
// The window's localizations (its "<language>.lproj" folders), sorted.
std::vector<std::string> DVYLocalizations();
