// Serves RKMStartAppLockRequest: asks the student (the lock-device feature),
// then starts a PUPAppLockLongRunningOperation or moves the running one to
// the requested app, and ends once that app is in front and the device is
// app-locked. The lock outlives this operation; cancelling this one cancels it.
#pragma once

#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include "Foundation/Observable.h"

#include <vector>

class PUPAppLockLongRunningOperation;

class PUPStartAppLockOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPStartAppLockOperation";
    template <class... Args>
    explicit PUPStartAppLockOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    const std::shared_ptr<PUPAppLockLongRunningOperation>& appLockOperation() const { return appLockOperation_; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void operationWillFinish() override;

private:
    void performRequest();
    std::shared_ptr<PUPAppLockLongRunningOperation> existingAppLockOperation() const;
    void trackLongRunningOperation(const std::shared_ptr<PUPAppLockLongRunningOperation>& operation);
    void appLockOperationFailed();
    void beginObservingDevice();
    void endObservingDevice();
    void deviceDidChange();
    bool isDoneLocking() const;

    std::string bundleIdentifier_;
    std::shared_ptr<PUPAppLockLongRunningOperation> appLockOperation_;
    std::vector<std::pair<std::string, vorn::ObservationToken>> deviceObservations_;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
