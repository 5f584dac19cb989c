// A long-running subscription to changes of device property keys: while it
// runs the daemon pushes RKMDevicePropertiesDidChangeNotificationName
// {key: value} for those keys to the session; it ends only when cancelled.
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>
#include <vector>

class RKMDevicePropertyNotificationSubscriptionRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMDevicePropertyNotificationSubscriptionRequest,
        (std::optional<std::vector<std::string>>, propertyKeys, setPropertyKeys))
};
OVK_REGISTER_REQUEST(RKMDevicePropertyNotificationSubscriptionRequest)
