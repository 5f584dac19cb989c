// The screen lock of the home-screen host: its lock-state name registered
// (main queue) while updating, its screen-lock status read at once and on
// every post. The flag keeps its last value after the end.
#pragma once

#include "PUPLockStatePropertyProvider.h"

#include <cstdint>

class PUPLockStatePropertyProvider_Vorn : public PUPLockStatePropertyProvider {
public:
    ~PUPLockStatePropertyProvider_Vorn() override;
    void beginUpdating() override;
    void endUpdating() override;
    void updateScreenLocked();
    bool isRegistered() const { return token_ != -1; }

private:
    std::int32_t token_ = -1;
};
