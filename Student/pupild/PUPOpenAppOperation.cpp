#include "PUPOpenAppOperation.h"

#include "PUPStartAppLockOperation.h"
#include "OrvelleKit/RKMStartAppLockRequest.h"

#include "PUPApplicationWorkspace.h"
#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPFeatureFactory.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPVantryBackedAppLauncher.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/RKMOpenAppRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPOpenAppOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
std::string openApplications() {
    std::string text;
    for (const auto& app : PUPDevice::currentDevice()->allOpenApplications().value_or(std::vector<std::string>{}))
        text += (text.empty() ? "" : ", ") + app;
    return text;
}
}  // namespace

bool PUPOpenAppOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto open = std::dynamic_pointer_cast<RKMOpenAppRequest>(request);
    if (!open) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (!open->bundleIdentifier() || !PUPApplicationWorkspace::isValidBundleIdentifier(*open->bundleIdentifier())) {
        error = QNDInvalidParameterError("request.bundleIdentifier");
        return false;
    }
    return true;
}

const std::set<std::string>& PUPOpenAppOperation::lockScreenEmbeddedAppBundleIdentifiers() {
    static const std::set<std::string> apps = {"com.quorvin.tickwell", "com.quorvin.camera"};
    return apps;
}

bool PUPOpenAppOperation::stillRunning() {
    if (!isExecuting() || isEnded()) return false;
    if (isCancelled()) {
        endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        return false;
    }
    return true;
}

void PUPOpenAppOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    VORN_ASSERT_MAIN_THREAD();
    bundleIdentifier_ = *std::static_pointer_cast<RKMOpenAppRequest>(request)->bundleIdentifier();
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    deviceObservation_ = PUPDevicePropertyObservationToken::make("open-app", true);
    auto feature = PUPFeatureFactory::featureForOVKFeature(KWFeatureOrvelleOpenAppAllowed, context()->enrollmentRecord(),
                                                           context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().openAppTextWithInstructorName(instructorName()));
}

void PUPOpenAppOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!stillRunning()) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

void PUPOpenAppOperation::performRequest() {
    if (!stillRunning()) return;
    std::optional<vorn::Error> error;
    if (!PUPApplicationWorkspace::defaultWorkspace()->isBundleIdentifierLaunchable(bundleIdentifier_, error))
        return endOperationWithError(error.value_or(RKMErrorWithCodeAndUserInfo(3, {{RKMBundleIdentifierErrorKey, bundleIdentifier_}})));
    if (requestAs<RKMOpenAppRequest>()->lockInApp()) return appLockIfNeeded();
    requestToBecomeExclusive();
}

bool PUPOpenAppOperation::needsAppLock() const {
    auto open = requestAs<RKMOpenAppRequest>();
    if (!open || !open->lockInApp() || exclusive_) return false;
    auto device = PUPDevice::currentDevice();
    const auto* locked = device->valueForKey(OVKDeviceAppLockedKey).asBool();
    return !(locked && *locked) || !device->isApplicationOpen(bundleIdentifier_);
}

void PUPOpenAppOperation::appLockIfNeeded() {
    if (!needsAppLock()) return deviceIsReadyToOpenApp();
    VORN_ASSERT(!exclusive_, "Never ever /ever/ attempt to app lock after becoming exclusive. This will deadlock the device.");
    auto request = std::make_shared<RKMStartAppLockRequest>();
    request->setBundleIdentifier(bundleIdentifier_);
    auto self = std::static_pointer_cast<PUPOpenAppOperation>(shared_from_this());
    // Kept (unlike the design's) so that a cancelled open also cancels its lock step.
    startAppLockOperation_ = std::make_shared<PUPStartAppLockOperation>(
        request, context(), std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    startAppLockOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { appLockOperationDidFinish(op); },
                                      QNDOperationEventFinished);
    enqueueOperation(startAppLockOperation_);
}

void PUPOpenAppOperation::appLockOperationDidFinish(QNDOperation& operation) {
    if (!stillRunning()) return;
    if (auto error = operation.error()) return endOperationWithError(*error);
    deviceIsReadyToOpenApp();
}

void PUPOpenAppOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!stillRunning()) return;
    if (error) return endOperationWithError(*error);
    exclusive_ = true;
    deviceIsReadyToOpenApp();
}

void PUPOpenAppOperation::deviceIsReadyToOpenApp() {
    auto open = requestAs<RKMOpenAppRequest>();
    std::string target = bundleIdentifier_;
    auto activityType = open->activityType();
    auto activityData = open->activityData();
    if (PUPDevice::currentDevice()->lockState() != 1 && lockScreenEmbeddedAppBundleIdentifiers().count(target)) {
        log().info("%{public}@: Opening directly to deckhall to bypass lock screen embedded app %{public}@", operationDescription(), target);
        target = OVKDeckhallBundleIdentifier;
        activityType.reset();
        activityData.reset();
    }
    auto weak = std::weak_ptr<PUPOpenAppOperation>(std::static_pointer_cast<PUPOpenAppOperation>(shared_from_this()));
    openAppWithBundleIdentifier(target, activityType, activityData, [weak](std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (error) return self->endOperationWithError(*error);
        log().info("%{public}@: Waiting for device to unlock", self->operationDescription());
        self->lockState_.start(true, [weak] {
            if (auto again = weak.lock()) again->lockStateDidChange();
        });
    });
}

void PUPOpenAppOperation::openAppWithBundleIdentifier(const std::string& bundleIdentifier, std::optional<std::string> activityType,
                                                      std::optional<vorn::Data> activityData,
                                                      std::function<void(std::optional<vorn::Error>)> completion) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT(completion);
    log().info("%{public}@: Opening %{public}@", operationDescription(), bundleIdentifier);
    PUPVantryBackedAppLauncher().openBundleIdentifier(bundleIdentifier, std::move(activityType), std::move(activityData),
                                                      std::move(completion));
}

void PUPOpenAppOperation::lockStateDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!lockState_.isObserving() || !stillRunning()) return;
    if (PUPDevice::currentDevice()->lockState() != 1) return;
    log().info("%{public}@: Device did unlock", operationDescription());
    auto open = requestAs<RKMOpenAppRequest>();
    auto weak = std::weak_ptr<PUPOpenAppOperation>(std::static_pointer_cast<PUPOpenAppOperation>(shared_from_this()));
    lockState_.stop();
    openAppWithBundleIdentifier(bundleIdentifier_, open->activityType(), open->activityData(), [weak](std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (error) return self->endOperationWithError(*error);
        self->waitForApplicationWithIdentifierToBecomeActive(self->bundleIdentifier_);
    });
}

void PUPOpenAppOperation::waitForApplicationWithIdentifierToBecomeActive(const std::string& bundleIdentifier) {
    VORN_ASSERT_MAIN_THREAD();
    log().info("%{public}@: Waiting for %{public}@ to become active", operationDescription(), bundleIdentifier);
    if (PUPDevice::currentDevice()->isApplicationOpen(bundleIdentifier)) {
        log().info("%{public}@: %{public}@ is already active", operationDescription(), bundleIdentifier);
        return endOperationWithResultObject();
    }
    log().info("%{public}@: %{public}@ currently active", operationDescription(), openApplications());
    auto weak = std::weak_ptr<PUPOpenAppOperation>(std::static_pointer_cast<PUPOpenAppOperation>(shared_from_this()));
    applicationChange_.start(false, [weak] {
        if (auto self = weak.lock()) self->openAppsDidChange();
    });
}

void PUPOpenAppOperation::openAppsDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!applicationChange_.isObserving() || !isExecuting() || isEnded()) return;
    applicationChange_.stop();
    if (PUPDevice::currentDevice()->isApplicationOpen(bundleIdentifier_)) {
        log().info("%{public}@: %{public}@ did become active", operationDescription(), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    log().info("%{public}@: unexpected active apps: %{public}@", operationDescription(), openApplications());
    endOperationWithError(RKMErrorWithCodeAndUserInfo(101, {{RKMBundleIdentifierErrorKey, bundleIdentifier_}}));
}

void PUPOpenAppOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    lockState_.stop();
    applicationChange_.stop();
    deviceObservation_.reset();
}

void PUPOpenAppOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPOpenAppOperation>(weak.lock());
        if (self && self->startAppLockOperation_) self->startAppLockOperation_->cancel();
    });
    // Ending stops the observations (operationWillFinish).
    endWithCancellationUnlessAsking();
}
