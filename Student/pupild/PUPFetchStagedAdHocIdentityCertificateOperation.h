// Serves OVKFetchStagedAdHocIdentityCertificateRequest: the requesting
// session's course's staged certificate (public), so its instructor trusts the
// student's next identity before it rolls in. No staged identity: a result
// without certificate.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchStagedAdHocIdentityCertificateOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
