// The daemon's classification of installed applications: known types are
// "System" and "User"; "hidden" among the app tags hides an app; a user-facing
// app is of a known type and not hidden.
#pragma once

#include "DeviceServices/DSApplicationProxy.h"

class PUPApplicationProxyAdditions {
public:
    static bool isKnownApplicationType(const vorn::DSApplicationProxy& proxy);
    static bool isHidden(const vorn::DSApplicationProxy& proxy);
    static bool isUserFacing(const vorn::DSApplicationProxy& proxy);
};
