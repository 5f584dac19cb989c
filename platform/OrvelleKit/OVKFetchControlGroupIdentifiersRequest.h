// Asks for the enrolled courses' identifiers; answered by an OVKFetchControlGroupIdentifiersResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchControlGroupIdentifiersRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchControlGroupIdentifiersRequest)
};
OVK_REGISTER_REQUEST(OVKFetchControlGroupIdentifiersRequest)
