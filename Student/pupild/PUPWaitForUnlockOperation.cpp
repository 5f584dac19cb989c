#include "PUPWaitForUnlockOperation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPWakeScreenOperation.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKWaitForUnlockRequest.h"
#include "OrvelleKit/OVKWakeScreenRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPWaitForUnlockOperation)

bool PUPWaitForUnlockOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKWaitForUnlockRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPWaitForUnlockOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    createConditionMonitor();
}

void PUPWaitForUnlockOperation::createConditionMonitor() {
    VORN_ASSERT_MAIN_THREAD();
    deviceObservation_ = PUPDevicePropertyObservationToken::make("wait-for-unlock", true);
    std::shared_ptr<PUPDevice> device = PUPDevice::currentDevice();
    std::weak_ptr<PUPDevice> weakDevice = device;
    auto weak = std::weak_ptr<PUPWaitForUnlockOperation>(std::static_pointer_cast<PUPWaitForUnlockOperation>(shared_from_this()));
    unlockedConditionMonitor_ = PUPConditionMonitor::make(
        device, {"screenState", "lockState", OVKDevice::kScreenSaverActiveKeyPath},
        [weakDevice] {
            auto d = weakDevice.lock();
            if (!d) return false;
            const auto* screen = d->valueForKey(OVKDeviceScreenStateKey).asInteger();
            return screen && *screen == 1 && d->lockState() == 1 && !d->isScreenSaverActive();
        },
        [weak] {
            if (auto self = weak.lock()) self->deviceDidUnlock();
        });
}

void PUPWaitForUnlockOperation::deviceDidUnlock() {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    auto weak = weak_from_this();
    vorn::RunLoop::main().after(kUnlockSettleDelay, [weak] {
        auto self = std::static_pointer_cast<PUPWaitForUnlockOperation>(weak.lock());
        if (!self || !self->isExecuting() || self->isEnded()) return;
        if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        self->endOperationWithResultObject();
    });
}

void PUPWaitForUnlockOperation::wakeScreen() {
    auto request = std::make_shared<OVKWakeScreenRequest>();
    if (auto own = requestAs<OVKWaitForUnlockRequest>()) request->setShouldBecomeExclusive(own->shouldBecomeExclusive());
    auto self = std::static_pointer_cast<PUPWaitForUnlockOperation>(shared_from_this());
    wakeScreenOperation_ = std::make_shared<PUPWakeScreenOperation>(
        request, context(), std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    wakeScreenOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { wakeScreenOperationDidFinish(op); },
                                    QNDOperationEventFinished);
    enqueueOperation(wakeScreenOperation_);
}

void PUPWaitForUnlockOperation::wakeScreenOperationDidFinish(QNDOperation& operation) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = operation.error()) return endOperationWithError(*error);
    createConditionMonitor();
}

void PUPWaitForUnlockOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPWaitForUnlockOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPWaitForUnlockOperation::cancelIfNeeded() {
    VORN_ASSERT_MAIN_THREAD();
    if (unlockedConditionMonitor_) {
        if (isExecuting() && !isEnded()) endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    } else if (wakeScreenOperation_) {
        wakeScreenOperation_->cancel();
    }
}

void PUPWaitForUnlockOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    unlockedConditionMonitor_.reset();
    deviceObservation_.reset();
}
