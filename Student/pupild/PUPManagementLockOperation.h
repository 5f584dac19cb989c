// Serves RKMManagementLockRequest: asks the student (the lock-device feature),
// starts the long-running lock (PUPLockLongRunningOperation, which lives on the
// task session after this operation ends) and ends once the device reports
// lock state 3, or with the lock's error when it fails first. A passcode must
// be four ASCII digits; absent or empty gives a lock without a keypad.
//
// Cancelling it after the lock started cancels that lock too (no lock is
// left behind by a request that ended with 404).
#pragma once

#include "PUPDeviceKeyObservation.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

class PUPLockLongRunningOperation;

class PUPManagementLockOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPManagementLockOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    const std::shared_ptr<PUPLockLongRunningOperation>& lockOperation() const { return lockOperation_; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void operationWillFinish() override;

private:
    void performRequest();
    void lockStateDidChange();
    void lockFailedToTakeEffect();

    std::shared_ptr<PUPLockLongRunningOperation> lockOperation_;
    PUPDeviceKeyObservation lockState_{"lockState", "Already observing lock state"};
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
