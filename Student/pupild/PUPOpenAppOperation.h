// Serves RKMOpenAppRequest: asks the student, checks that the app may be
// launched, becomes the only device-changing operation, opens the app with
// the unlock prompt (the home screen instead of the clock or camera app while
// locked, since the lock screen embeds those), opens it again once the device
// is unlocked, and ends when it is open. Errors are passed on as they are.
// With lockInApp it locks the device into the app (PUPStartAppLockOperation)
// instead of becoming exclusive; cancelling it cancels that step too.
//
// The bundle identifier must be a reverse-DNS name.
#pragma once

#include "PUPDeviceKeyObservation.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include <optional>
#include <set>
#include <string>

class PUPOpenAppOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPOpenAppOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static const std::set<std::string>& lockScreenEmbeddedAppBundleIdentifiers();
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;
    bool isExclusive() const { return exclusive_; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
    void operationWillFinish() override;

private:
    bool stillRunning();
    void performRequest();
    bool needsAppLock() const;
    void appLockIfNeeded();
    void appLockOperationDidFinish(QNDOperation& operation);
    void deviceIsReadyToOpenApp();
    void openAppWithBundleIdentifier(const std::string& bundleIdentifier, std::optional<std::string> activityType,
                                     std::optional<vorn::Data> activityData, std::function<void(std::optional<vorn::Error>)> completion);
    void lockStateDidChange();
    void waitForApplicationWithIdentifierToBecomeActive(const std::string& bundleIdentifier);
    void openAppsDidChange();

    std::string bundleIdentifier_;
    PUPDeviceKeyObservation applicationChange_{OVKDeviceAllOpenApplicationsKey, "Already observing application change"};
    PUPDeviceKeyObservation lockState_{"lockState", "Already observing lock state"};
    bool exclusive_ = false;
    std::shared_ptr<PUPTaskOperation> startAppLockOperation_;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
