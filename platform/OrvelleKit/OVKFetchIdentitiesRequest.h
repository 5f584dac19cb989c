// Asks for the active and staged identity of every visible course; answered by an
// OVKFetchIdentitiesTaskResultObject. Only the device's own clients may ask.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchIdentitiesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchIdentitiesRequest)
};
OVK_REGISTER_REQUEST(OVKFetchIdentitiesRequest)
