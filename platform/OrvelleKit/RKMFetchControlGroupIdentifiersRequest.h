// Asks for the enrolled courses' identifiers; answered by an RKMFetchControlGroupIdentifiersResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class RKMFetchControlGroupIdentifiersRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(RKMFetchControlGroupIdentifiersRequest)
};
OVK_REGISTER_REQUEST(RKMFetchControlGroupIdentifiersRequest)
