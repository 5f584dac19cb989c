#include "PUPStartAppLockOperation.h"

#include "PUPAppLockLongRunningOperation.h"
#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPFeatureFactory.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/RKMStartAppLockRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPStartAppLockOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
const std::vector<std::string>& observedDeviceKeyPaths() {
    static const std::vector<std::string> paths = {"primaryOpenApplication", "appLocked"};
    return paths;
}
}  // namespace

bool PUPStartAppLockOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPAppLockLongRunningOperation::validateRequest(request, error);
}

void PUPStartAppLockOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    bundleIdentifier_ = *requestAs<RKMStartAppLockRequest>()->bundleIdentifier();
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    auto feature = PUPFeatureFactory::featureForOVKFeature(KWFeatureOrvelleLockDeviceAllowed, context()->enrollmentRecord(),
                                                           context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().lockTextWithInstructorName(instructorName()));
}

void PUPStartAppLockOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

std::shared_ptr<PUPAppLockLongRunningOperation> PUPStartAppLockOperation::existingAppLockOperation() const {
    for (const auto& operation : context()->allRunningOperations())
        if (auto lock = std::dynamic_pointer_cast<PUPAppLockLongRunningOperation>(operation)) return lock;
    // The lock lives on the session that started it; another session's shows among the exclusive ones.
    if (auto lock = std::dynamic_pointer_cast<PUPAppLockLongRunningOperation>(PUPTaskOperation::runningTeacherLock())) return lock;
    return nullptr;
}

void PUPStartAppLockOperation::performRequest() {
    VORN_ASSERT_MAIN_THREAD();
    deviceObservation_ = PUPDevicePropertyObservationToken::make("start-app-lock", true);
    auto existing = existingAppLockOperation();
    if (existing && existing->isExecuting() && !existing->isEnded()) {
        // Only the locking session, or the student, moves a teacher's lock.
        if (auto refusal = teacherLockRefusal()) return endOperationWithError(*refusal);
        std::optional<vorn::Error> error;
        if (!existing->transferLockToBundleIdentifier(bundleIdentifier_, error))
            return endOperationWithError(error.value_or(QNDErrorWithCodeAndUserInfo(1)));
        return trackLongRunningOperation(existing);
    }
    auto self = std::static_pointer_cast<PUPStartAppLockOperation>(shared_from_this());
    auto lock = std::make_shared<PUPAppLockLongRunningOperation>(
        request(), context(), std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    enqueueOperation(lock);
    trackLongRunningOperation(lock);
}

bool PUPStartAppLockOperation::isDoneLocking() const {
    auto device = PUPDevice::currentDevice();
    auto apps = device->allOpenApplications();
    const auto* locked = device->valueForKey(OVKDeviceAppLockedKey).asBool();
    return apps && !apps->empty() && apps->front() == bundleIdentifier_ && locked && *locked;
}

void PUPStartAppLockOperation::trackLongRunningOperation(const std::shared_ptr<PUPAppLockLongRunningOperation>& operation) {
    appLockOperation_ = operation;
    if (isDoneLocking()) {
        log().info("%{public}@: Device already locked to %{public}@ nothing to do", operationDescription(), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    beginObservingDevice();
    auto weak = std::weak_ptr<PUPStartAppLockOperation>(std::static_pointer_cast<PUPStartAppLockOperation>(shared_from_this()));
    operation->addTarget(weak_from_this(), [weak](QNDOperation&) {
        if (auto self = weak.lock()) self->appLockOperationFailed();
    }, QNDOperationEventFailed);
}

void PUPStartAppLockOperation::beginObservingDevice() {
    if (!deviceObservations_.empty()) return;
    auto device = PUPDevice::currentDevice();
    auto weak = std::weak_ptr<PUPStartAppLockOperation>(std::static_pointer_cast<PUPStartAppLockOperation>(shared_from_this()));
    for (const auto& path : observedDeviceKeyPaths())
        deviceObservations_.emplace_back(path, device->addObserverForKeyPath(path, true, [weak] {
            vorn::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->deviceDidChange();
            });
        }));
}

void PUPStartAppLockOperation::endObservingDevice() {
    auto device = PUPDevice::currentDevice();
    for (auto& [path, token] : deviceObservations_) device->removeObserverForKeyPath(path, token);
    deviceObservations_.clear();
}

void PUPStartAppLockOperation::deviceDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (deviceObservations_.empty() || !isExecuting() || isEnded()) return;
    auto device = PUPDevice::currentDevice();
    const auto* locked = device->valueForKey(OVKDeviceAppLockedKey).asBool();
    auto apps = device->allOpenApplications();
    log().info("%{public}@: App Locked: %{public}@ Primary App: %{public}@", operationDescription(),
               locked && *locked ? "YES" : "NO", apps && !apps->empty() ? apps->front() : std::string("(none)"));
    if (!isDoneLocking()) return;
    log().info("%{public}@: Device app locked to %{public}@", operationDescription(), bundleIdentifier_);
    endOperationWithResultObject();
}

void PUPStartAppLockOperation::appLockOperationFailed() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    endOperationWithError(appLockOperation_->error().value_or(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled)));
}

void PUPStartAppLockOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPStartAppLockOperation>(weak.lock());
        // A lock this operation already handed over outlives it.
        if (!self || !self->isExecuting() || self->isEnded()) return;
        if (self->appLockOperation_) self->appLockOperation_->cancel();
        if (!self->isAsking()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void PUPStartAppLockOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    endObservingDevice();
    deviceObservation_.reset();
}
