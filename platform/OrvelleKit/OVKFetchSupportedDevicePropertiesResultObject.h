// The device property keys the device reports: static ones (fixed, or fed by
// another provider) and live ones (followed while observed), each in provider order.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

#include <string>
#include <vector>

class OVKFetchSupportedDevicePropertiesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchSupportedDevicePropertiesResultObject,
        (std::vector<std::string>, staticProperties, setStaticProperties),
        (std::vector<std::string>, liveProperties, setLiveProperties))
};
OVK_REGISTER_RESULT(OVKFetchSupportedDevicePropertiesResultObject)
