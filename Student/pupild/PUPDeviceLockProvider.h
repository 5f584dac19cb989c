// Turns the screen lock and the teacher's management lock into one lock state
// (1 unlocked, 2 screen locked, 3 screen locked while the teacher's lock is in
// force) and keeps the management lock's passcode. While its lock-state
// provider updates, it hears the management lock's in-process notifications.
//
//   auto lock = std::make_shared<PUPDeviceLockProvider_Vorn>();   // makes and wires its lock-state provider
//   lock->lockStateProvider();  lock->managementLockPasscodeProvider();
//
// Main thread; handlers called elsewhere hop there.
#pragma once

#include "PUPLockStatePropertyProvider.h"
#include "PUPLockStatePropertyProviderDelegate.h"
#include "PUPManagementLockPasscodePropertyProvider.h"

#include "Foundation/NotificationCenter.h"

#include <memory>

inline constexpr const char* kPUPLockLongRunningOperationDidLockNotification = "PUPLockLongRunningOperationDidLockNotification";
inline constexpr const char* kPUPLockLongRunningOperationDidUnlockNotification = "PUPLockLongRunningOperationDidUnlockNotification";
inline constexpr const char* kPUPLockLongRunningOperationPasscodeKey = "PUPLockLongRunningOperationPasscodeKey";

class PUPDeviceLockProvider : public PUPLockStatePropertyProviderDelegate,
                              public std::enable_shared_from_this<PUPDeviceLockProvider> {
public:
    PUPDeviceLockProvider();
    ~PUPDeviceLockProvider() override;
    PUPDeviceLockProvider(const PUPDeviceLockProvider&) = delete;
    PUPDeviceLockProvider& operator=(const PUPDeviceLockProvider&) = delete;

    std::shared_ptr<PUPLockStatePropertyProvider> lockStateProvider() const { return backingLockStateProvider_; }
    std::shared_ptr<PUPManagementLockPasscodePropertyProvider> managementLockPasscodeProvider() const { return passcodeProvider_; }
    // Wires a lock-state provider with this object as its delegate.
    void setBackingLockStateProvider(std::shared_ptr<PUPLockStatePropertyProvider> provider);
    bool isLockedByInstructor() const { return lockedByInstructor_; }

    void beginUpdating(PUPLockStatePropertyProvider& provider) override;
    void endUpdating(PUPLockStatePropertyProvider& provider) override;
    void lockStateDidChange(PUPLockStatePropertyProvider& provider) override;

    void instructorDidLockDevice(const vorn::Notification& notification);
    void instructorDidUnlockDevice(const vorn::Notification& notification);
    void updateLockState();

private:
    void removeObservations();

    bool lockedByInstructor_ = false;
    std::shared_ptr<PUPManagementLockPasscodePropertyProvider> passcodeProvider_;
    std::shared_ptr<PUPLockStatePropertyProvider> backingLockStateProvider_;
    vorn::NotificationCenter::ObserverToken lockToken_;
    vorn::NotificationCenter::ObserverToken unlockToken_;
};
