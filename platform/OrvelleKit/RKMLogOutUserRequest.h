// Sends a shared device back to the login window. No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class RKMLogOutUserRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMLogOutUserRequest)
};
OVK_REGISTER_REQUEST(RKMLogOutUserRequest)
