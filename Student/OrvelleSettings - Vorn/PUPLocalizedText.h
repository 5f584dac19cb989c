// The pane's texts: looked up by key (the English text) in OrvelleKit's
// table; PUPLocalizedFormat fills the one placeholder ("%@", "%lu" or "%ld").
#pragma once

#include "OrvelleKit/OVKHelpers.h"

#include <string>
#include <string_view>

inline std::string PUPLocalizedString(std::string_view key) { return OVKLocalizedString(key); }

inline std::string PUPLocalizedFormat(std::string_view key, const std::string& argument) {
    std::string format = OVKLocalizedString(key);
    for (const char* placeholder : {"%@", "%lu", "%ld"}) {
        auto at = format.find(placeholder);
        if (at != std::string::npos) return format.replace(at, std::string_view(placeholder).size(), argument);
    }
    return format;
}
