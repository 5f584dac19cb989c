#include "PUPDeviceLockProvider.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"

namespace {
void onMain(std::function<void()> work) {
    if (vorn::RunLoop::isMainThread()) return work();
    vorn::DispatchQueue::main().async(std::move(work));
}
}  // namespace

PUPDeviceLockProvider::PUPDeviceLockProvider()
    : passcodeProvider_(std::make_shared<PUPManagementLockPasscodePropertyProvider>()) {}

PUPDeviceLockProvider::~PUPDeviceLockProvider() { removeObservations(); }

void PUPDeviceLockProvider::setBackingLockStateProvider(std::shared_ptr<PUPLockStatePropertyProvider> provider) {
    backingLockStateProvider_ = std::move(provider);
    if (backingLockStateProvider_)
        backingLockStateProvider_->setDelegate(std::weak_ptr<PUPLockStatePropertyProviderDelegate>(
            std::shared_ptr<PUPLockStatePropertyProviderDelegate>(shared_from_this(), this)));
}

void PUPDeviceLockProvider::beginUpdating(PUPLockStatePropertyProvider&) {
    removeObservations();
    auto& center = vorn::NotificationCenter::defaultCenter();
    auto weak = weak_from_this();
    lockToken_ = center.addObserver(kPUPLockLongRunningOperationDidLockNotification, nullptr, [weak](const vorn::Notification& n) {
        if (auto self = weak.lock()) self->instructorDidLockDevice(n);
    });
    unlockToken_ = center.addObserver(kPUPLockLongRunningOperationDidUnlockNotification, nullptr, [weak](const vorn::Notification& n) {
        if (auto self = weak.lock()) self->instructorDidUnlockDevice(n);
    });
    updateLockState();
}

void PUPDeviceLockProvider::endUpdating(PUPLockStatePropertyProvider&) { removeObservations(); }

void PUPDeviceLockProvider::removeObservations() {
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(lockToken_);
    center.removeObserver(unlockToken_);
}

void PUPDeviceLockProvider::lockStateDidChange(PUPLockStatePropertyProvider&) { updateLockState(); }

void PUPDeviceLockProvider::instructorDidLockDevice(const vorn::Notification& notification) {
    onMain([weak = weak_from_this(), userInfo = notification.userInfo] {
        auto self = weak.lock();
        if (!self) return;
        self->lockedByInstructor_ = true;
        auto passcode = userInfo.string(kPUPLockLongRunningOperationPasscodeKey);
        self->passcodeProvider_->setValue(passcode ? vorn::Value(*passcode) : vorn::Value());
        self->updateLockState();
    });
}

void PUPDeviceLockProvider::instructorDidUnlockDevice(const vorn::Notification&) {
    onMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->lockedByInstructor_ = false;
        self->passcodeProvider_->setValue(vorn::Value());
        self->updateLockState();
    });
}

void PUPDeviceLockProvider::updateLockState() {
    onMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->backingLockStateProvider_) return;
        // A visible teacher's lock covers the screen whether or not the home screen reports itself locked.
        std::int64_t state = self->lockedByInstructor_ ? 3 : self->backingLockStateProvider_->isScreenLocked() ? 2 : 1;
        self->backingLockStateProvider_->setValue(state);
    });
}
