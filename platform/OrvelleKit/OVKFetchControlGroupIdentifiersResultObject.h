// The enrolled courses' identifiers (built-in courses included).
#pragma once

#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKFetchControlGroupIdentifiersResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchControlGroupIdentifiersResultObject,
        (std::vector<RKMControlGroupIdentifier>, groupIdentifiers, setGroupIdentifiers))
    explicit OVKFetchControlGroupIdentifiersResultObject(std::vector<RKMControlGroupIdentifier> identifiers)
        : groupIdentifiers_(std::move(identifiers)) {}
};
OVK_REGISTER_RESULT(OVKFetchControlGroupIdentifiersResultObject)
