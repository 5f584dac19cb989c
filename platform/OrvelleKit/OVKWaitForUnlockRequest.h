// Wait until the device is unlocked with its screen on and no screen saver.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKWaitForUnlockRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKWaitForUnlockRequest,
        (bool, shouldBecomeExclusive, setShouldBecomeExclusive))
};
OVK_REGISTER_REQUEST(OVKWaitForUnlockRequest)
