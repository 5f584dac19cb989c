// Told by a lock-state provider when it begins and ends updating and when the
// screen lock changed (the device lock provider turns that into the lock state).
#pragma once

class PUPLockStatePropertyProvider;

class PUPLockStatePropertyProviderDelegate {
public:
    virtual ~PUPLockStatePropertyProviderDelegate() = default;
    virtual void beginUpdating(PUPLockStatePropertyProvider& provider) = 0;
    virtual void endUpdating(PUPLockStatePropertyProvider& provider) = 0;
    virtual void lockStateDidChange(PUPLockStatePropertyProvider& provider) = 0;
};
