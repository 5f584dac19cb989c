// Sets or clears the student's request to leave a course; a request sets the automatic
// removal date. No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKSetRequestingUnenrollmentFromControlGroupRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetRequestingUnenrollmentFromControlGroupRequest,
        (std::optional<RKMControlGroupIdentifier>, groupIdentifier, setGroupIdentifier),
        (bool, requestingUnenroll, setRequestingUnenroll))
};
OVK_REGISTER_REQUEST(OVKSetRequestingUnenrollmentFromControlGroupRequest)
