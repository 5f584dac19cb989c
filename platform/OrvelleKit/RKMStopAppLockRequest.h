// End the running app lock.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class RKMStopAppLockRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMStopAppLockRequest)
};
OVK_REGISTER_REQUEST(RKMStopAppLockRequest)
