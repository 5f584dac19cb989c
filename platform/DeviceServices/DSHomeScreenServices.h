// The home-screen host's services: its screen-lock status (State.plist
// "HomeScreenLocked", posted as kDSLockStateNotificationName) and the display
// identifiers of the installed applications (posted as
// kDSDisplayIdentifiersChangedNotificationName).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class DSHomeScreenServices {
public:
    static std::uint64_t screenLockStatus();  // non-zero: locked
    // Whether the screen saver covers the screen (State.plist "ScreenSaverActive",
    // posted as kDSScreenSaverNotificationName with state 1/0).
    static bool isScreenSaverActive();
    static std::vector<std::string> applicationDisplayIdentifiers(bool onlyActive, bool debuggable);
    // The badge on an app's icon (State.plist "Badges"; 0 shows a zero); false when it could not be written.
    static bool setBadgeValue(const std::string& bundleIdentifier, std::int64_t value);
    static std::optional<std::int64_t> badgeValue(const std::string& bundleIdentifier);
    // Lights the screen (State.plist "ScreenBlanked" 0); false when the state could not be written.
    static bool undimScreen();
    // The launch-from-URL option that asks the host to unlock the device first.
    static constexpr const char* kLaunchFromURLOptionUnlockDeviceKey = "DSLaunchOriginUnlockDevice";
};

}  // namespace vorn
