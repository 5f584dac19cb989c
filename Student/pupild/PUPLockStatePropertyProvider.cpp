#include "PUPLockStatePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPLockStatePropertyProvider::key() const { return OVKDeviceLockStateKey; }

void PUPLockStatePropertyProvider::beginUpdating() {
    if (auto delegate = delegate_.lock()) delegate->beginUpdating(*this);
}

void PUPLockStatePropertyProvider::endUpdating() {
    if (auto delegate = delegate_.lock()) delegate->endUpdating(*this);
}

void PUPLockStatePropertyProvider::setScreenLocked(bool locked) {
    if (locked == screenLocked_) return;
    screenLocked_ = locked;
    if (auto delegate = delegate_.lock()) delegate->lockStateDidChange(*this);
}
