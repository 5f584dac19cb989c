// End the teacher's lock screen.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class RKMManagementUnlockRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMManagementUnlockRequest)
};
OVK_REGISTER_REQUEST(RKMManagementUnlockRequest)
