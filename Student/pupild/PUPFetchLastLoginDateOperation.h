// Serves OVKFetchLastLoginDateRequest and RKMFetchLastLoginDateRequest: the
// multi-user manager's last login date of each requested account that has a
// user and has signed in. Main thread.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchLastLoginDateOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    std::shared_ptr<vorn::Coding> makeResultObjectWithDatesByQuorvinID(vorn::Dictionary dates) const;
};
