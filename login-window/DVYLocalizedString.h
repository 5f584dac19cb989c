// The window's texts: its main table Resources/<language>.lproj/Localizable.strings
// beside the program, in the process's languages. Thread-safe.
#pragma once

#include <string>

std::string DVYLocalizedString(const std::string& key);
// The text for `key` used as a format with one string argument (its "%@").
std::string DVYLocalizedStringWithFormat(const std::string& key, const std::string& argument);
