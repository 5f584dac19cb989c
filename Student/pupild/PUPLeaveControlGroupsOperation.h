// Serves OVKLeaveControlGroupsRequest: every known course of the set goes;
// unknown ones are OrvelleKit error 29 with error 202 under each identifier.
#pragma once

#include "PUPTaskOperation.h"

class PUPLeaveControlGroupsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
