// The user's current locale identifier from the environment: LC_ALL, else
// LC_MESSAGES, else LANG, without encoding or modifier ("en_GB.UTF-8" gives
// "en_GB"); "C", "POSIX" or nothing gives "en_US_POSIX".
#pragma once

#include <string>

namespace vorn {

class DSLocale {
public:
    static std::string currentLocaleIdentifier();
    static std::string localeIdentifierFromEnvironmentValue(const std::string& value);
};

}  // namespace vorn
