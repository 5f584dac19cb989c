#include "PUPAppLockedPropertyProvider_Vorn.h"

#include "Foundation/Assert.h"

PUPAppLockedPropertyProvider_Vorn::PUPAppLockedPropertyProvider_Vorn() {
    auto& center = vorn::NotificationCenter::defaultCenter();
    applied_ = center.addObserver(kPUPDidApplyAppLockNotificationName, nullptr, [this](const vorn::Notification&) {
        VORN_ASSERT_MAIN_THREAD();
        setAppLocked(true);
    });
    removed_ = center.addObserver(kPUPDidRemoveAppLockNotificationName, nullptr, [this](const vorn::Notification&) {
        VORN_ASSERT_MAIN_THREAD();
        setAppLocked(false);
    });
}

PUPAppLockedPropertyProvider_Vorn::~PUPAppLockedPropertyProvider_Vorn() {
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(applied_);
    center.removeObserver(removed_);
}
