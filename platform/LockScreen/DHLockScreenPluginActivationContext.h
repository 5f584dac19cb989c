// What the lock-screen host hands a plug-in when it activates it: the user
// info of the activation (for the teacher's lock: "lockedByLabel",
// "passcode", "pupildPID"). A copy owned by the plug-in.
#pragma once

#include "Foundation/Value.h"

class DHLockScreenPluginActivationContext {
public:
    explicit DHLockScreenPluginActivationContext(vorn::Dictionary userInfo = {}) : userInfo_(std::move(userInfo)) {}
    const vorn::Dictionary& userInfo() const { return userInfo_; }

private:
    vorn::Dictionary userInfo_;
};
