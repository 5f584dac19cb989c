// A one-shot read of chosen device properties (keys of OVKConstants.h).
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>
#include <vector>

class RKMFetchDevicePropertiesRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMFetchDevicePropertiesRequest,
        (std::optional<std::vector<std::string>>, propertyKeys, setPropertyKeys))
};
OVK_REGISTER_REQUEST(RKMFetchDevicePropertiesRequest)
