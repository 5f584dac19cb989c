// Asks how many days are left before a course that requests unenrollment is removed;
// answered by an OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest,
        (std::optional<RKMControlGroupIdentifier>, groupIdentifier, setGroupIdentifier))
};
OVK_REGISTER_REQUEST(OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest)
