// Serves OVKConnectWithoutBeaconAssertionRequest: keeps the daemon connected to
// the requesting session's own class session without its beacon, until cancelled
// (then Quendle error 404). It names no other session, so a teacher may ask it.
#pragma once

#include "PUPTaskOperation.h"

class PUPConnectWithoutBeaconAssertionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void endOperationIfNeeded();
    bool holding_ = false;
};
