// A request that asks nothing: the daemon answers it with no result object
// (a liveness check for instructors and tools).
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKEmptyRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKEmptyRequest)
};
OVK_REGISTER_REQUEST(OVKEmptyRequest)
