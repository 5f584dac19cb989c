#include "PUPLockLongRunningOperation.h"

#include "PUPDeviceLockProvider.h"

#include "DeviceServices/DSMediaRemote.h"
#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"
#include "OrvelleKit/RKMManagementLockRequest.h"
#include "Quendle/QNDError.h"

#include <mutex>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
int kVisibleContext;

std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn>& monitorSlot() {
    static std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor;
    return monitor;
}
}  // namespace

void PUPLockLongRunningOperation::setLockScreenMonitor(std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor) {
    std::lock_guard lock(hooksMutex());
    monitorSlot() = std::move(monitor);
}

bool PUPLockLongRunningOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto lock = std::dynamic_pointer_cast<RKMManagementLockRequest>(request);
    if (!lock) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (lock->passcode() && !lock->passcode()->empty() && !ovk_isFourDigitPasscode(*lock->passcode())) {
        error = QNDInvalidParameterError("passcode");
        return false;
    }
    return true;
}

PUPLockLongRunningOperation::~PUPLockLongRunningOperation() { endObserving(); }

OVKOrvelleLockScreenMonitor_Vorn& PUPLockLongRunningOperation::monitor() const {
    return monitor_ ? *monitor_ : OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor();
}

void PUPLockLongRunningOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(hooksMutex());
        monitor_ = monitorSlot();
    }
    requestToBecomeExclusive();
}

void PUPLockLongRunningOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    // The device's lock state follows the lock for as long as it runs.
    deviceObservation_ = PUPDevicePropertyObservationToken::make("management-lock", true);
    startObserving();
    auto lock = requestAs<RKMManagementLockRequest>();
    if (auto shown = monitor().displayOrvelleLockScreenWithLabel(lock->lockedByLabel().value_or(""), lock->passcode().value_or(""));
        !shown) {
        log().error("%{public}@: Could not show the lock screen: %{public}@", operationDescription(), shown.error().description());
        endObserving();
        (void)monitor().dismissOrvelleLockScreen();
        return endOperationWithError(shown.error());
    }
    // Playing media stops under the lock; a refusal (nothing plays) does not matter.
    (void)vorn::DSMediaRemote::shared().sendCommand(vorn::DSMediaRemote::kPauseCommand, {});
}

void PUPLockLongRunningOperation::startObserving() {
    if (visibility_) return;
    auto weak = std::weak_ptr<PUPLockLongRunningOperation>(std::static_pointer_cast<PUPLockLongRunningOperation>(shared_from_this()));
    visibility_ = monitor().orvelleLockScreenVisible.addObserver(&kVisibleContext, vorn::ObservingOptions::None, [weak](const auto&) {
        auto post = [weak] {
            if (auto self = weak.lock()) self->visibilityDidChange();
        };
        if (vorn::RunLoop::isMainThread()) post();
        else vorn::DispatchQueue::main().async(post);
    });
}

void PUPLockLongRunningOperation::endObserving() {
    if (!visibility_) return;
    monitor().orvelleLockScreenVisible.removeObserver(*visibility_);
    visibility_.reset();
}

void PUPLockLongRunningOperation::visibilityDidChange() {
    if (!visibility_) return;
    if (monitor().orvelleLockScreenVisible.get()) lockScreenDidAppear();
    else lockScreenDidDisappear();
}

void PUPLockLongRunningOperation::lockScreenDidAppear() {
    if (!isExecuting() || isEnded() || didOrvelleLockScreenDisplay_) return;
    didOrvelleLockScreenDisplay_ = true;
    log().info("%{public}@: The lock screen is visible", operationDescription());
    auto lock = requestAs<RKMManagementLockRequest>();
    vorn::Dictionary userInfo;
    if (lock->passcode()) userInfo.set(kPUPLockLongRunningOperationPasscodeKey, *lock->passcode());
    vorn::NotificationCenter::defaultCenter().post(kPUPLockLongRunningOperationDidLockNotification, this, userInfo);
}

void PUPLockLongRunningOperation::lockScreenDidDisappear() { dismissLockScreenAndFinishIfNeeded(); }

void PUPLockLongRunningOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPLockLongRunningOperation>(weak.lock())) self->dismissLockScreenAndFinishIfNeeded();
    });
}

void PUPLockLongRunningOperation::dismissLockScreenAndFinishIfNeeded() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    const bool wasShown = visibility_.has_value();
    endObserving();
    if (wasShown) (void)monitor().dismissOrvelleLockScreen();
    if (didOrvelleLockScreenDisplay_) {
        log().info("%{public}@: The lock screen was dismissed", operationDescription());
        vorn::NotificationCenter::defaultCenter().post(kPUPLockLongRunningOperationDidUnlockNotification, this);
    }
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    endOperationWithResultObject();
}

void PUPLockLongRunningOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    endObserving();
    deviceObservation_.reset();
}
