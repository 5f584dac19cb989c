// The empty request (no fields), until the class framework declares its
// request classes; the daemon's clients and tools include this header.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKEmptyRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKEmptyRequest)
};
OVK_REGISTER_REQUEST(OVKEmptyRequest)
