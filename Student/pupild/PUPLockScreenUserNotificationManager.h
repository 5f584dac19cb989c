// The hook through which a system alert would be mirrored on the lock screen.
// This platform's lock screen shows no alert copies: the manager keeps the
// calls' shape (and their threads) and presents nothing.
//
//   PUPLockScreenUserNotificationManager::sharedManager().displayLockScreenNotificationWithTitle("Join Chemistry?", "");
//   PUPLockScreenUserNotificationManager::sharedManager().removeLockScreenNotification();
//
// Any thread; the work hops to the main thread.
#pragma once

#include "Foundation/Observable.h"

#include <memory>
#include <optional>
#include <string>

class PUPLockStatePropertyProvider;

class PUPLockScreenUserNotificationManager {
public:
    static PUPLockScreenUserNotificationManager& sharedManager();
    PUPLockScreenUserNotificationManager();
    ~PUPLockScreenUserNotificationManager();

    const std::shared_ptr<PUPLockStatePropertyProvider>& lockStatePropertyProvider() const { return lockStatePropertyProvider_; }
    void displayLockScreenNotificationWithTitle(const std::string& title, const std::string& subtitle);
    void removeLockScreenNotification();

private:
    void displayLockScreenNotification();
    void screenLockedDidChange();

    // Never assigned on this platform: nothing is mirrored.
    std::shared_ptr<PUPLockStatePropertyProvider> lockStatePropertyProvider_;
    std::optional<vorn::ObservationToken> screenLocked_;
};
