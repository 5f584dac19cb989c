#include "PUPLockScreenUserNotificationManager.h"

#include "PUPLockStatePropertyProvider.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Immortal.h"
#include "Foundation/RunLoop.h"

PUPLockScreenUserNotificationManager& PUPLockScreenUserNotificationManager::sharedManager() {
    static vorn::Immortal<PUPLockScreenUserNotificationManager> manager;
    return manager.value;
}

PUPLockScreenUserNotificationManager::PUPLockScreenUserNotificationManager() {
    // Without a provider neither the updates nor the observation have an effect.
    if (lockStatePropertyProvider_) lockStatePropertyProvider_->beginUpdating();
}

PUPLockScreenUserNotificationManager::~PUPLockScreenUserNotificationManager() {
    if (lockStatePropertyProvider_) lockStatePropertyProvider_->endUpdating();
}

void PUPLockScreenUserNotificationManager::displayLockScreenNotificationWithTitle(const std::string& title, const std::string& subtitle) {
    if (title.empty() && subtitle.empty()) return;
    if (vorn::RunLoop::isMainThread()) return displayLockScreenNotification();
    vorn::DispatchQueue::main().async([this] { displayLockScreenNotification(); });
}

void PUPLockScreenUserNotificationManager::displayLockScreenNotification() {
    // Only reads whether the screen is locked: this lock screen mirrors no alert.
    (void)(lockStatePropertyProvider_ && lockStatePropertyProvider_->isScreenLocked());
}

void PUPLockScreenUserNotificationManager::removeLockScreenNotification() {
    if (!vorn::RunLoop::isMainThread()) vorn::DispatchQueue::main().async([this] { removeLockScreenNotification(); });
}

void PUPLockScreenUserNotificationManager::screenLockedDidChange() {
    if (lockStatePropertyProvider_ && !lockStatePropertyProvider_->isScreenLocked()) removeLockScreenNotification();
}
