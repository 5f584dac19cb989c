// Leaves one course at once (its record and unclaimed keychain items go). No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKLeaveControlGroupRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKLeaveControlGroupRequest,
        (std::optional<RKMControlGroupIdentifier>, groupIdentifier, setGroupIdentifier))
};
OVK_REGISTER_REQUEST(OVKLeaveControlGroupRequest)
