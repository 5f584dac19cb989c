// Asks for the device-management identity's keychain reference and common name.
// Only the device's own clients may ask.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchMDMIdentityRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchMDMIdentityRequest)
};
OVK_REGISTER_REQUEST(OVKFetchMDMIdentityRequest)
