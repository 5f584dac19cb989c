// Bring an app to the front, optionally continuing an activity in it;
// lockInApp asks for an app lock into it.
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>

class RKMOpenAppRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMOpenAppRequest,
        (std::optional<std::string>, bundleIdentifier, setBundleIdentifier),
        (std::optional<std::string>, activityType, setActivityType),
        (std::optional<vorn::Data>, activityData, setActivityData),
        (bool, lockInApp, setLockInApp))
};
OVK_REGISTER_REQUEST(RKMOpenAppRequest)
