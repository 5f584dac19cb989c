// Lock the device into one app (or move the running app lock to it).
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>

class RKMStartAppLockRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMStartAppLockRequest,
        (std::optional<std::string>, bundleIdentifier, setBundleIdentifier),
        (bool, handlesNotifications, setHandlesNotifications))
};
OVK_REGISTER_REQUEST(RKMStartAppLockRequest)
