// Asks which device property keys the device reports, split into static and live ones.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchSupportedDevicePropertiesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchSupportedDevicePropertiesRequest)
};
OVK_REGISTER_REQUEST(OVKFetchSupportedDevicePropertiesRequest)
