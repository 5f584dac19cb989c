// The teacher's lock into one app: it becomes exclusive, installs the app
// whitelist's restriction (the platform's Tetherlock then keeps the device in
// the app), moves to another app on request, and when cancelled clears the
// restriction and waits for Tetherlock to end (at most 10 s, then
// device-management error 106 over its first error). It never ends by itself.
//
//   auto lock = std::make_shared<PUPAppLockLongRunningOperation>(startRequest, context, delegate);
//   enqueueOperation(lock);
//   std::optional<vorn::Error> error;
//   lock->transferLockToBundleIdentifier("com.quorvin.reader", error);   // the running lock moves
//   PUPAppLockLongRunningOperation::removeCurrentAppLock();             // at start-up: a lock left behind goes
//
// Posts "PUPDidApplyAppLockNotificationName" once per lock and
// "PUPDidRemoveAppLockNotificationName" at its end when it had applied. Only
// the session that started it, or the student, moves or ends it. Main thread.
#pragma once

#include "PUPAppLockedPropertyProvider_Vorn.h"
#include "PUPAppWhitelist.h"
#include "PUPDeviceKeyObservation.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include "Foundation/RunLoop.h"

#include <optional>
#include <set>
#include <string>

class PUPOpenAppLockTransferredAppOperation;

class PUPAppLockLongRunningOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPAppLockLongRunningOperation";
    static constexpr double kWaitForExitFromSingleAppModeTimeout = 10.0;
    template <class... Args>
    explicit PUPAppLockLongRunningOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    ~PUPAppLockLongRunningOperation() override;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static void removeCurrentAppLock();

    bool isTeacherLock() const override { return true; }
    const std::string& currentBundleIdentifier() const { return currentBundleIdentifier_; }
    std::string effectiveAppLockedBundleIdentifier() const;
    std::set<std::string> whitelistedBundleIdentifiers() const;
    bool transferLockToBundleIdentifier(const std::string& bundleIdentifier, std::optional<vorn::Error>& error);
    static bool isTetherlockActive();
    static vorn::Error appLockErrorForBundleIdentifier(const std::string& bundleIdentifier, std::optional<vorn::Error> underlying);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
    void operationWillFinish() override;

private:
    void lockStateDidChange();
    void installSingleAppModeRestriction();
    void openTransferredApp();
    void openTransferredAppOperationDidFinish(QNDOperation& operation);
    void whitelistSingleBundleIdentifier(const std::string& bundleIdentifier);
    void cleanupAndFinishWithError(vorn::Error error);
    void tetherlockActiveStatusDidChange();
    void waitForExitFromSingleAppModeTimeoutDidFire();
    void endWaitingForTetherlock();

    vorn::TimerHandle waitForExitFromSingleAppModeTimeoutTimer_;
    std::optional<vorn::Error> error_;
    bool cleaningUp_ = false;
    bool waitingForUnlock_ = false;
    std::string currentBundleIdentifier_;
    std::string transferredBundleIdentifier_;
    std::shared_ptr<PUPOpenAppLockTransferredAppOperation> openTransferredAppOperation_;
    PUPAppWhitelist* whitelist_ = nullptr;
    bool hasInstalledRestriction_ = false;
    std::optional<std::int32_t> tetherlockToken_;
    PUPDeviceKeyObservation lockState_{"lockState", "Already observing lock state"};
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
