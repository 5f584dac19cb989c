// The enrolled courses' identifiers (built-in courses included).
#pragma once

#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class RKMFetchControlGroupIdentifiersResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(RKMFetchControlGroupIdentifiersResultObject,
        (std::vector<RKMControlGroupIdentifier>, groupIdentifiers, setGroupIdentifiers))
    explicit RKMFetchControlGroupIdentifiersResultObject(std::vector<RKMControlGroupIdentifier> identifiers)
        : groupIdentifiers_(std::move(identifiers)) {}
};
OVK_REGISTER_RESULT(RKMFetchControlGroupIdentifiersResultObject)
