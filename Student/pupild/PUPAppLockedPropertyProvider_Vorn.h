// The app-locked flag, fed by the app lock's in-process notifications
// ("PUPDidApplyAppLockNotificationName", "PUPDidRemoveAppLockNotificationName"),
// which it hears for its whole life, also while the device is idle.
// The notifications must come on the main thread.
#pragma once

#include "PUPAppLockedPropertyProvider.h"

#include "Foundation/NotificationCenter.h"

inline constexpr const char* kPUPDidApplyAppLockNotificationName = "PUPDidApplyAppLockNotificationName";
inline constexpr const char* kPUPDidRemoveAppLockNotificationName = "PUPDidRemoveAppLockNotificationName";

class PUPAppLockedPropertyProvider_Vorn : public PUPAppLockedPropertyProvider {
public:
    PUPAppLockedPropertyProvider_Vorn();
    ~PUPAppLockedPropertyProvider_Vorn() override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override {}
    void endUpdating() override {}

private:
    vorn::NotificationCenter::ObserverToken applied_;
    vorn::NotificationCenter::ObserverToken removed_;
};
