// The teacher's lock screen for as long as this operation runs: it becomes the
// exclusive operation, has OrvelleKit's lock-screen monitor show the lock
// (label, and a keypad for a four-digit passcode), pauses playing media, and
// posts "PUPLockLongRunningOperationDidLockNotification" once the lock screen
// is visible. It ends when the lock screen goes away (the student typed the
// passcode: success) or when it is cancelled (another exclusive operation of
// the same session, an unlock, its session's end: Quendle error 404), and then
// dismisses the lock and posts "PUPLockLongRunningOperationDidUnlockNotification"
// if the lock had been visible.
//
//   auto lock = std::make_shared<PUPLockLongRunningOperation>(request, context, delegate);
//   lock->addTarget(owner, [](QNDOperation& op) { ... }, QNDOperationEventFailed);
//   enqueueOperation(lock);   // lives on the task session
//
// Only the session that started it, or the student, ends it (see
// PUPTaskOperation::teacherLockRefusal). Main thread; the monitor's changes hop there.
#pragma once

#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include "Foundation/Observable.h"

#include <functional>
#include <memory>
#include <optional>

class OVKOrvelleLockScreenMonitor_Vorn;

class PUPLockLongRunningOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPLockLongRunningOperation";
    template <class... Args>
    explicit PUPLockLongRunningOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    ~PUPLockLongRunningOperation() override;

    bool isTeacherLock() const override { return true; }
    bool didOrvelleLockScreenDisplay() const { return didOrvelleLockScreenDisplay_; }
    void cancel() override;

    // The monitor the lock goes through (tests); none: the shared monitor.
    static void setLockScreenMonitor(std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
    void operationWillFinish() override;

private:
    void startObserving();
    void endObserving();
    void visibilityDidChange();
    void lockScreenDidAppear();
    void lockScreenDidDisappear();
    void dismissLockScreenAndFinishIfNeeded();
    OVKOrvelleLockScreenMonitor_Vorn& monitor() const;

    bool didOrvelleLockScreenDisplay_ = false;
    std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor_;
    std::optional<vorn::ObservationToken> visibility_;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
