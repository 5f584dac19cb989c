// Serves RKMOpenURLRequest: chooses the app that handles the URL (the
// teacher's first launchable suggestion, else the device's choice with the
// app whitelist lifted for the lookup), asks the student, becomes the only
// device-changing operation (or, for lockInApp, locks the device into the
// handling app instead), opens the URL with the unlock prompt, opens it
// again once the student unlocked, and ends when the handling app is open.
// Failures are device-management error 102 with the URL (404 passes as it is).
//
// Only absolute URLs with a scheme other than "file" are opened; suggested
// apps must be reverse-DNS bundle identifiers. Logs show URLs without query or fragment.
#pragma once

#include "PUPDeviceKeyObservation.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include "Foundation/DispatchQueue.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

class PUPAppWhitelist;

class PUPOpenURLOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPOpenURLOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

    bool isExclusive() const { return exclusive_; }
    // The URL as logs show it: without its query and fragment.
    static std::string loggableURL(const std::string& url);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
    void operationWillFinish() override;

private:
    using AppCompletion = std::function<void(std::optional<std::string>, std::optional<vorn::Error>)>;
    bool stillRunning();
    const std::string& url() const;
    void fetchHandlingAppWithCompletion(AppCompletion completion);
    std::optional<std::string> teacherSuggestedHandlingApp();
    void temporarilySuspendWhitelist(PUPAppWhitelist& whitelist,
                                     std::function<void(std::optional<std::string>, std::function<void()>, std::optional<vorn::Error>)> completion);
    std::function<void()> restorationBlockForWhitelist(PUPAppWhitelist& whitelist, std::set<std::string> previousState);
    void askUserPermisisonWithEnrollmentRecord();
    void performRequest();
    bool needsAppLock() const;
    void appLockIfNeeded();
    void appLockOperationDidFinish(QNDOperation& operation);
    void deviceIsReadyToOpenURL();
    // opened false: the open failed, with the error when the workspace gave one.
    void openRequestedURLWithCompletion(std::function<void(bool opened, std::optional<vorn::Error>)> completion);
    void waitForDeviceToUnlock();
    void lockStateDidChange();
    void waitForTargetApplicationToBecomeActive();
    void openAppsDidChange();
    void failWithUnderlyingError(std::optional<vorn::Error> error);
    void restoreWhitelistIfNeeded();

    std::string bundleIdentifier_;
    PUPDeviceKeyObservation applicationChange_{OVKDeviceAllOpenApplicationsKey, "Already observing application change"};
    PUPDeviceKeyObservation lockState_{"lockState", "Already observing lock state"};
    std::function<void()> whitelistRestorationBlock_;
    bool exclusive_ = false;
    std::shared_ptr<vorn::DispatchQueue> launchQueue_;
    std::shared_ptr<PUPTaskOperation> startAppLockOperation_;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
