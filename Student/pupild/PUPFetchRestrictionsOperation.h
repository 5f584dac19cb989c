// Serves OVKFetchRestrictionsRequest: each top-level restriction's bool type.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchRestrictionsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
