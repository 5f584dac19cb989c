// The lock state (1 unlocked, 2 screen locked, 3 screen locked under the
// teacher's lock), whose value its delegate (the device lock provider) sets;
// this provider only knows whether the screen is locked.
#pragma once

#include "PUPDevicePropertyProvider.h"
#include "PUPLockStatePropertyProviderDelegate.h"

#include <memory>

class PUPLockStatePropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPLockStatePropertyProvider() : PUPDevicePropertyProvider(vorn::Value(std::int64_t(0))) {}
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;

    bool isScreenLocked() const { return screenLocked_; }
    void setScreenLocked(bool locked);
    void setDelegate(std::weak_ptr<PUPLockStatePropertyProviderDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    bool screenLocked_ = false;
    std::weak_ptr<PUPLockStatePropertyProviderDelegate> delegate_;
};
