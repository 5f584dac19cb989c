// "Last Active Date" in the preferences: a secure keyed archive of the date
// the application last went to the background, and the rule that resets the
// effects after more than 480 seconds away.
#pragma once

#include "Foundation/Date.h"

#include <memory>

namespace vorn {
class UserDefaults;
}

class FNLastActiveDate {
public:
    static constexpr const char* kKey = "Last Active Date";
    static constexpr double kResetInterval = 480;

    static void update(vorn::UserDefaults& defaults, vorn::Date now);
    // YES exactly when the key holds data that unarchives as a date more than 480 s before now.
    static bool shouldResetEffects(vorn::UserDefaults& defaults, vorn::Date now);
};
