#include "DeviceServices/DSLocale.h"

#include <cstdlib>

namespace vorn {

std::string DSLocale::localeIdentifierFromEnvironmentValue(const std::string& value) {
    std::string identifier = value.substr(0, value.find_first_of(".@"));
    if (identifier.empty() || identifier == "C" || identifier == "POSIX") return "en_US_POSIX";
    for (char& c : identifier)
        if (c == '-') c = '_';
    return identifier;
}

std::string DSLocale::currentLocaleIdentifier() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return localeIdentifierFromEnvironmentValue(value);
    }
    return "en_US_POSIX";
}

}  // namespace vorn
