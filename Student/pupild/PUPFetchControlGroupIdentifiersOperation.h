// Serves OVKFetchControlGroupIdentifiersRequest and RKMFetchControlGroupIdentifiersRequest:
// the enrolled courses' identifiers (not the built-in courses of local
// clients), in the result class of the request's family.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <vector>

class PUPFetchControlGroupIdentifiersOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    std::shared_ptr<vorn::Coding> makeResultObjectWithGroupIdentifiers(std::vector<RKMControlGroupIdentifier> identifiers) const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
