// The window's texts: its main table Resources/<language>.lproj/Localizable.strings
// beside the program, in the process's languages. Thread-safe.
#pragma once

#include <string>

std::string DVYLocalizedString(const std::string& key);
