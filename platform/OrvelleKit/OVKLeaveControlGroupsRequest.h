// Leaves several courses; unknown ones are reported per identifier (OrvelleKit error 29).
// No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKLeaveControlGroupsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKLeaveControlGroupsRequest,
        (std::optional<std::vector<RKMControlGroupIdentifier>>, groupIdentifiers, setGroupIdentifiers))
};
OVK_REGISTER_REQUEST(OVKLeaveControlGroupsRequest)
