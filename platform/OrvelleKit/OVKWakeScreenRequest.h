// Light the device's screen (this platform cannot: OrvelleKit error 112).
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKWakeScreenRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKWakeScreenRequest,
        (bool, shouldBecomeExclusive, setShouldBecomeExclusive))
};
OVK_REGISTER_REQUEST(OVKWakeScreenRequest)
