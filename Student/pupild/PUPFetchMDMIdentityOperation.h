// Serves OVKFetchMDMIdentityRequest: the device-management identity's keychain
// reference and common name; none enrolled is OrvelleKit error 17.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchMDMIdentityOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
