// Serves OVKPupilDaemonActivityAssertionRequest (local clients only): holds one daemon activity
// assertion until cancelled, then releases it once and ends with Quendle error 404.
#pragma once

#include "PUPTaskOperation.h"

class PUPPupilDaemonActivityAssertionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;
    void endOperationIfNeeded();
protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    bool holdsAssertion_ = false;
};
