// Serves OVKLeaveControlGroupRequest and RKMLeaveControlGroupRequest: the
// course's record goes at once, with the keychain items no other record claims.
// An unknown course is OrvelleKit error 202.
#pragma once

#include "PUPTaskOperation.h"

class PUPLeaveControlGroupOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
