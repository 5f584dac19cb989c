#include "PUPManagementLockOperation.h"

#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPFeatureFactory.h"
#include "PUPLockLongRunningOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKFeatures.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPManagementLockOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPManagementLockOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPLockLongRunningOperation::validateRequest(request, error);
}

void PUPManagementLockOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    auto feature = PUPFeatureFactory::featureForOVKFeature(KWFeatureOrvelleLockDeviceAllowed, context()->enrollmentRecord(),
                                                           context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().lockTextWithInstructorName(instructorName()));
}

void PUPManagementLockOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

void PUPManagementLockOperation::performRequest() {
    VORN_ASSERT_MAIN_THREAD();
    auto self = std::static_pointer_cast<PUPManagementLockOperation>(shared_from_this());
    lockOperation_ = std::make_shared<PUPLockLongRunningOperation>(
        request(), context(), std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    deviceObservation_ = PUPDevicePropertyObservationToken::make("management-lock-request", true);
    enqueueOperation(lockOperation_);
    if (PUPDevice::currentDevice()->lockState() == 3) {
        log().info("%{public}@: Device already locked", operationDescription());
        return endOperationWithResultObject();
    }
    auto weak = std::weak_ptr<PUPManagementLockOperation>(self);
    lockState_.start(false, [weak] {
        if (auto op = weak.lock()) op->lockStateDidChange();
    });
    lockOperation_->addTarget(weak_from_this(), [weak](QNDOperation& lock) {
        auto op = weak.lock();
        if (!op) return;
        if (lock.error()) return op->lockFailedToTakeEffect();
        // The lock showed and the student already ended it, before this operation saw lock state 3.
        if (op->isExecuting() && !op->isEnded()) {
            op->lockState_.stop();
            op->endOperationWithResultObject();
        }
    }, QNDOperationEventFinished);
}

void PUPManagementLockOperation::lockStateDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!lockState_.isObserving() || !isExecuting() || isEnded()) return;
    if (PUPDevice::currentDevice()->lockState() != 3) return;
    lockState_.stop();
    endOperationWithResultObject();
}

void PUPManagementLockOperation::lockFailedToTakeEffect() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    lockState_.stop();
    endOperationWithError(lockOperation_->error().value_or(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled)));
}

void PUPManagementLockOperation::cancel() {
    PUPTaskOperation::cancel();
    // A request cancelled while it waits for the lock takes its lock with it.
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPManagementLockOperation>(weak.lock());
        if (!self || !self->isExecuting() || self->isEnded() || self->isAsking()) return;
        if (self->lockOperation_) self->lockOperation_->cancel();
        self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void PUPManagementLockOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    lockState_.stop();
    deviceObservation_.reset();
}
