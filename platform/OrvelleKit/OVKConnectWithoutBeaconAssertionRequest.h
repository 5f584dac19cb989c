// Keeps the student's daemon connected to the requesting session's teacher even while
// its beacon is not heard, for as long as the request runs (cancel it to release).
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKConnectWithoutBeaconAssertionRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKConnectWithoutBeaconAssertionRequest)
};
OVK_REGISTER_REQUEST(OVKConnectWithoutBeaconAssertionRequest)
