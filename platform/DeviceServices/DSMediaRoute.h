// One media route the routing controller can see (State.plist "Routes"): its
// unique identifier and name, whether it can show the screen, and whether it
// needs a password and of which type (2: an on-screen PIN).
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

struct DSMediaRoute {
    std::optional<std::string> routeUID;
    std::optional<std::string> routeName;
    bool supportsWirelessDisplay = false;
    bool requiresPassword = false;
    std::int64_t passwordType = 0;

    static DSMediaRoute fromDictionary(const Dictionary& d);
};

}  // namespace vorn
