// Re-reads the school roster (local clients only); no result.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKRefreshRSVCoursesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKRefreshRSVCoursesRequest)
};
OVK_REGISTER_REQUEST(OVKRefreshRSVCoursesRequest)
