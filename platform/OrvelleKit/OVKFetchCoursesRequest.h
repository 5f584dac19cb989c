// Asks for the courses the device belongs to; answered by an
// OVKFetchCoursesResultObject. Only the device's own clients may ask.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchCoursesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchCoursesRequest)
};
OVK_REGISTER_REQUEST(OVKFetchCoursesRequest)
