#include "PUPOpenAppLockTransferredAppOperation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPVantryBackedAppLauncher.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
std::string describe(const QNDOperation& op) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&op));
    return std::string("<PUPOpenAppLockTransferredAppOperation: ") + address + ">";
}
}  // namespace

PUPOpenAppLockTransferredAppOperation::PUPOpenAppLockTransferredAppOperation(std::string bundleIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier)) {
    VORN_PARAMETER_ASSERT_NAMED(!bundleIdentifier_.empty(), "bundleIdentifier");
    setName("PUPOpenAppLockTransferredAppOperation");
}

void PUPOpenAppLockTransferredAppOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPOpenAppLockTransferredAppOperation>(weak.lock())) self->openIfNeeded();
    });
}

bool PUPOpenAppLockTransferredAppOperation::stillRunning() {
    if (!isExecuting() || isEnded()) return false;
    if (isCancelled()) {
        endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        return false;
    }
    return true;
}

void PUPOpenAppLockTransferredAppOperation::openIfNeeded() {
    if (!stillRunning()) return;
    deviceObservation_ = PUPDevicePropertyObservationToken::make("open-transferred-app", true);
    if (PUPDevice::currentDevice()->isApplicationOpen(bundleIdentifier_)) {
        log().info("%{public}@: %{public}@ is already open; bailing", describe(*this), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    auto weak = std::weak_ptr<PUPOpenAppLockTransferredAppOperation>(
        std::static_pointer_cast<PUPOpenAppLockTransferredAppOperation>(shared_from_this()));
    openApp([weak](std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (error) return self->endOperationWithError(*error);
        log().info("%{public}@: Waiting for device to unlock", describe(*self));
        self->lockState_.start(true, [weak] {
            if (auto again = weak.lock()) again->lockStateDidChange();
        });
    });
}

void PUPOpenAppLockTransferredAppOperation::openApp(std::function<void(std::optional<vorn::Error>)> completion) {
    log().info("%{public}@: Opening %{public}@", describe(*this), bundleIdentifier_);
    PUPVantryBackedAppLauncher().openBundleIdentifier(bundleIdentifier_, std::move(completion));
}

void PUPOpenAppLockTransferredAppOperation::lockStateDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!lockState_.isObserving() || !stillRunning()) return;
    if (PUPDevice::currentDevice()->lockState() != 1) return;
    lockState_.stop();
    log().info("%{public}@: Device did unlock", describe(*this));
    auto weak = std::weak_ptr<PUPOpenAppLockTransferredAppOperation>(
        std::static_pointer_cast<PUPOpenAppLockTransferredAppOperation>(shared_from_this()));
    openApp([weak](std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (error) return self->endOperationWithError(*error);
        self->waitForApplicationWithIdentifierToBecomeActive();
    });
}

void PUPOpenAppLockTransferredAppOperation::waitForApplicationWithIdentifierToBecomeActive() {
    if (PUPDevice::currentDevice()->isApplicationOpen(bundleIdentifier_)) {
        log().info("%{public}@: %{public}@ is already active", describe(*this), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    auto weak = std::weak_ptr<PUPOpenAppLockTransferredAppOperation>(
        std::static_pointer_cast<PUPOpenAppLockTransferredAppOperation>(shared_from_this()));
    applicationChange_.start(false, [weak] {
        if (auto self = weak.lock()) self->openAppsDidChange();
    });
}

void PUPOpenAppLockTransferredAppOperation::openAppsDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!applicationChange_.isObserving() || !stillRunning()) return;
    // Unlike opening an app, another app in front is no failure: keep waiting.
    if (!PUPDevice::currentDevice()->isApplicationOpen(bundleIdentifier_)) return;
    applicationChange_.stop();
    log().info("%{public}@: %{public}@ did become active", describe(*this), bundleIdentifier_);
    endOperationWithResultObject();
}

void PUPOpenAppLockTransferredAppOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPOpenAppLockTransferredAppOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPOpenAppLockTransferredAppOperation::cancelIfNeeded() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    lockState_.stop();
    applicationChange_.stop();
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}

void PUPOpenAppLockTransferredAppOperation::operationWillFinish() {
    lockState_.stop();
    applicationChange_.stop();
    deviceObservation_.reset();
    QNDOperation::operationWillFinish();
}
