// Asks for a new identity with the given common name (an empty one is accepted),
// handed to the requester and not stored. Only the device's own clients may ask.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKGenerateIdentityRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKGenerateIdentityRequest,
        (std::optional<std::string>, commonName, setCommonName))
};
OVK_REGISTER_REQUEST(OVKGenerateIdentityRequest)
