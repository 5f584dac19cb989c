// Serves OVKGenerateIdentityRequest: a new identity with the request's common
// name (an empty one is accepted), handed to the requester: nothing is stored,
// and the private key is never logged or described.
#pragma once

#include "PUPTaskOperation.h"

class PUPGenerateIdentityOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
