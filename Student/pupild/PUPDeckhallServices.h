// A thin wrapper of the home-screen host's services that the daemon uses: the
// display identifiers of the installed applications, the name posted when
// they change, and the launch option that unlocks the device first.
#pragma once

#include <string>
#include <vector>

class PUPDeckhallServices {
public:
    static std::vector<std::string> applicationDisplayIdentifiers();
    static const char* applicationDisplayIdentifiersChangedNotificationName();
    static const char* applicationLaunchFromURLOptionUnlockDeviceKey();
};
