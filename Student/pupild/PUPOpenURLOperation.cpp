#include "PUPOpenURLOperation.h"

#include "PUPStartAppLockOperation.h"
#include "OrvelleKit/RKMStartAppLockRequest.h"

#include "PUPAppWhitelist.h"
#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPApplicationWorkspace.h"
#include "PUPDeckhallServices.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPFeatureFactory.h"
#include "PUPOpenAppUsingVantryOperation.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPURLAdditions.h"

#include "DeviceServices/DSApplicationWorkspace.h"
#include "DeviceServices/DSConstants.h"
#include "Foundation/Assert.h"
#include "Foundation/UserDefaults.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/RKMOpenURLRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPOpenURLOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}
std::string joined(const std::set<std::string>& items) { return joined(std::vector<std::string>(items.begin(), items.end()), ", "); }
}  // namespace

bool PUPOpenURLOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto open = std::dynamic_pointer_cast<RKMOpenURLRequest>(request);
    if (!open) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    // An absolute URL with a scheme; local files are not the teacher's to open.
    auto scheme = open->url() ? vorn::DSApplicationWorkspace::schemeOfURL(*open->url()) : std::nullopt;
    if (!scheme || *scheme == "file" || open->url()->size() == scheme->size() + 1) {
        error = QNDInvalidParameterError("request.url");
        return false;
    }
    for (const auto& identifier : open->handlingBundleIdentifiers().value_or(std::vector<std::string>{})) {
        if (!PUPApplicationWorkspace::isValidBundleIdentifier(identifier)) {
            error = QNDInvalidParameterError("request.handlingBundleIdentifiers");
            return false;
        }
    }
    return true;
}

std::string PUPOpenURLOperation::loggableURL(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

const std::string& PUPOpenURLOperation::url() const {
    static const std::string none;
    auto open = requestAs<RKMOpenURLRequest>();
    return open && open->url() ? *open->url() : none;
}

bool PUPOpenURLOperation::stillRunning() {
    if (!isExecuting() || isEnded()) return false;
    if (isCancelled()) {
        failWithUnderlyingError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        return false;
    }
    return true;
}

void PUPOpenURLOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    launchQueue_ = vorn::DispatchQueue::makeSerial("PUPOpenURLOperationQueue");
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    // The device's open apps and lock state follow the platform only while observed.
    deviceObservation_ = PUPDevicePropertyObservationToken::make("open-url", true);
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    fetchHandlingAppWithCompletion([weak](std::optional<std::string> app, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (error) return self->failWithUnderlyingError(error);
        log().info("%{public}@: Bundle ID of app handling URL: %{public}@", self->operationDescription(), app.value_or("(none)"));
        if (!app) return self->failWithUnderlyingError(std::nullopt);
        self->bundleIdentifier_ = *app;
        self->askUserPermisisonWithEnrollmentRecord();
    });
}

void PUPOpenURLOperation::fetchHandlingAppWithCompletion(AppCompletion completion) {
    if (auto suggested = teacherSuggestedHandlingApp()) return completion(suggested, std::nullopt);
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    temporarilySuspendWhitelist(PUPAppWhitelist::sharedWhitelist(),
                                [weak, completion](std::optional<std::string> app, std::function<void()> restore, std::optional<vorn::Error> error) {
                                    if (auto self = weak.lock()) self->whitelistRestorationBlock_ = std::move(restore);
                                    completion(std::move(app), std::move(error));
                                });
}

std::optional<std::string> PUPOpenURLOperation::teacherSuggestedHandlingApp() {
    auto open = requestAs<RKMOpenURLRequest>();
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    if (defaults && defaults->boolForKey("PUPIgnoreTeacherSuggestedHandlingApps")) {
        log().info("%{public}@: Ignoring teacher suggested handling apps because defaults key is set", operationDescription());
        return std::nullopt;
    }
    const auto suggestions = open->handlingBundleIdentifiers().value_or(std::vector<std::string>{});
    if (suggestions.empty()) {
        log().error("%{public}@: Request doesn't contain any suggested bundle identifiers", operationDescription());
        return std::nullopt;
    }
    log().info("%{public}@: Suggested bundle identifiers: %{public}@", operationDescription(), joined(suggestions, ","));
    for (const auto& identifier : suggestions) {
        std::optional<vorn::Error> ignored;
        if (PUPApplicationWorkspace::defaultWorkspace()->isBundleIdentifierLaunchable(identifier, ignored)) {
            log().info("%{public}@: Picking %{public}@", operationDescription(), identifier);
            return identifier;
        }
    }
    return std::nullopt;
}

void PUPOpenURLOperation::temporarilySuspendWhitelist(
    PUPAppWhitelist& whitelist, std::function<void(std::optional<std::string>, std::function<void()>, std::optional<vorn::Error>)> completion) {
    const std::set<std::string> previous = whitelist.bundleIdentifiers();
    const bool suspended = !previous.empty();
    if (suspended) {
        log().info("%{public}@: Suspending app lock in order to query for the handling app", operationDescription());
        log().info("%{public}@: Current whitelisted bundle identifiers: %{public}@", operationDescription(), joined(previous));
        std::optional<vorn::Error> error;
        if (!whitelist.setBundleIdentifiers({}, error)) {
            log().error("%{public}@: Failed to suspend whitelist. Error: %{public}@", operationDescription(),
                        error ? error->description() : std::string());
            return completion(std::nullopt, nullptr, error);
        }
    }
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    PUPURLAdditions::pup_handlingAppWithCompletion(url(), [weak, &whitelist, previous, suspended, completion](
                                                              std::optional<std::string> app, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self) return;
        if (suspended) {
            std::set<std::string> reapply;
            const bool lockInApp = self->requestAs<RKMOpenURLRequest>()->lockInApp();
            if (app && lockInApp) {
                log().info("%{public}@: Adding %{public}@ to the whitelist because lockInApp = YES", self->operationDescription(), *app);
                reapply = previous;
                reapply.insert(*app);
            } else if (app) {
                log().info("%{public}@: Not reapplying whitelist because lockInApp = NO", self->operationDescription());
            } else {
                reapply = previous;
            }
            if (!reapply.empty()) {
                log().info("%{public}@: Reapplying whitelist of %{public}@", self->operationDescription(), joined(reapply));
                std::optional<vorn::Error> failed;
                if (!whitelist.setBundleIdentifiers(reapply, failed))
                    log().error("%{public}@: Failed to reapply whitelist. Error: %{public}@", self->operationDescription(),
                                failed ? failed->description() : std::string());
            }
        }
        log().info("%{public}@: Handling app %{public}@, error %{public}@", self->operationDescription(), app.value_or("(none)"),
                   error ? error->description() : std::string("(none)"));
        completion(app, self->restorationBlockForWhitelist(whitelist, previous), error);
    });
}

std::function<void()> PUPOpenURLOperation::restorationBlockForWhitelist(PUPAppWhitelist& whitelist, std::set<std::string> previous) {
    const std::string token = whitelist.changeToken();
    const bool altered = previous != whitelist.bundleIdentifiers();
    const std::string description = operationDescription();
    return [&whitelist, token, previous, altered, description] {
        if (!altered) return log().info("%{public}@: Not restoring whitelist because we didn't alter it", description);
        if (whitelist.changeToken() != token)
            return log().info("%{public}@: Not restoring whitelist because the change token has advanced", description);
        std::optional<vorn::Error> error;
        if (whitelist.setBundleIdentifiers(previous, error))
            log().info("%{public}@: Restored whitelist to original state of %{public}@", description, joined(previous));
        else
            log().error("%{public}@: Failed to restore whitelist back to original state of %{public}@. Error: %{public}@", description,
                        joined(previous), error ? error->description() : std::string());
    };
}

void PUPOpenURLOperation::askUserPermisisonWithEnrollmentRecord() {
    auto feature = PUPFeatureFactory::featureForOVKFeature(KWFeatureOrvelleOpenURLAllowed, context()->enrollmentRecord(),
                                                           context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().openURLTextWithInstructorName(instructorName()));
}

void PUPOpenURLOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!stillRunning()) return;
    if (auto error = ask.error()) return failWithUnderlyingError(error);
    performRequest();
}

void PUPOpenURLOperation::performRequest() {
    if (requestAs<RKMOpenURLRequest>()->lockInApp()) return appLockIfNeeded();
    requestToBecomeExclusive();
}

bool PUPOpenURLOperation::needsAppLock() const {
    auto open = requestAs<RKMOpenURLRequest>();
    if (!open || !open->lockInApp() || exclusive_) return false;
    auto device = PUPDevice::currentDevice();
    const auto* locked = device->valueForKey(OVKDeviceAppLockedKey).asBool();
    return !(locked && *locked) || !device->isApplicationOpen(bundleIdentifier_);
}

void PUPOpenURLOperation::appLockIfNeeded() {
    if (!needsAppLock()) return deviceIsReadyToOpenURL();
    VORN_ASSERT(!exclusive_, "Never ever /ever/ attempt to app lock after becoming exclusive. This will deadlock the device.");
    auto request = std::make_shared<RKMStartAppLockRequest>();
    request->setBundleIdentifier(bundleIdentifier_);
    request->setHandlesNotifications(true);
    auto self = std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this());
    startAppLockOperation_ = std::make_shared<PUPStartAppLockOperation>(
        request, context(), std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    startAppLockOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { appLockOperationDidFinish(op); },
                                      QNDOperationEventFinished);
    enqueueOperation(startAppLockOperation_);
}

void PUPOpenURLOperation::appLockOperationDidFinish(QNDOperation& operation) {
    if (!stillRunning()) return;
    if (auto error = operation.error()) return failWithUnderlyingError(error);
    deviceIsReadyToOpenURL();
}

void PUPOpenURLOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!stillRunning()) return;
    if (error) return failWithUnderlyingError(error);
    exclusive_ = true;
    deviceIsReadyToOpenURL();
}

void PUPOpenURLOperation::deviceIsReadyToOpenURL() {
    if (!stillRunning()) return;
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    openRequestedURLWithCompletion([weak](bool opened, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (!opened) return self->failWithUnderlyingError(error);
        self->waitForDeviceToUnlock();
    });
}

void PUPOpenURLOperation::openRequestedURLWithCompletion(std::function<void(bool, std::optional<vorn::Error>)> completion) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT(completion);
    if (!stillRunning()) return;
    log().info("%{public}@: Opening URL %{public}@", operationDescription(), loggableURL(url()));
    const std::string target = url();
    const vorn::Dictionary options{{PUPDeckhallServices::applicationLaunchFromURLOptionUnlockDeviceKey(), true},
                                   {vorn::kDSOpenOptionUnlockDevice, true},
                                   {vorn::kDSOpenOptionPromptUnlockDevice, true},
                                   {vorn::kDSWorkspaceOpenOptionBlockUntilComplete, true}};
    launchQueue_->async([target, options, completion] {
        std::optional<vorn::Error> error;
        // A failure without an error is still a failure.
        bool opened = vorn::DSApplicationWorkspace::openURL(target, options, error);
        // The device being locked is no failure: the URL opens again after the unlock.
        if (!opened && error && PUPOpenAppUsingVantryOperation::isRequestDeniedError(*error) &&
            PUPOpenAppUsingVantryOperation::isLockedError(*error)) {
            opened = true;
            error.reset();
        }
        vorn::DispatchQueue::main().async([completion, opened, error] { completion(opened, error); });
    });
}

void PUPOpenURLOperation::waitForDeviceToUnlock() {
    VORN_ASSERT_MAIN_THREAD();
    log().info("%{public}@: Waiting for device to unlock", operationDescription());
    if (PUPDevice::currentDevice()->lockState() == 1) {
        log().info("%{public}@: Device already unlocked", operationDescription());
        return waitForTargetApplicationToBecomeActive();
    }
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    lockState_.start(false, [weak] {
        if (auto self = weak.lock()) self->lockStateDidChange();
    });
}

void PUPOpenURLOperation::lockStateDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!lockState_.isObserving() || !stillRunning()) return;
    if (PUPDevice::currentDevice()->lockState() != 1) return;
    lockState_.stop();
    log().info("%{public}@: Device did unlock", operationDescription());
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    openRequestedURLWithCompletion([weak](bool opened, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->stillRunning()) return;
        if (!opened) return self->failWithUnderlyingError(error);
        self->waitForTargetApplicationToBecomeActive();
    });
}

void PUPOpenURLOperation::waitForTargetApplicationToBecomeActive() {
    VORN_ASSERT_MAIN_THREAD();
    log().info("%{public}@: Waiting for %{public}@ to become active", operationDescription(), bundleIdentifier_);
    auto device = PUPDevice::currentDevice();
    if (device->isApplicationOpen(bundleIdentifier_)) {
        log().info("%{public}@: %{public}@ already active", operationDescription(), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    log().info("%{public}@: %{public}@ currently active", operationDescription(),
               joined(device->allOpenApplications().value_or(std::vector<std::string>{}), ", "));
    auto weak = std::weak_ptr<PUPOpenURLOperation>(std::static_pointer_cast<PUPOpenURLOperation>(shared_from_this()));
    applicationChange_.start(false, [weak] {
        if (auto self = weak.lock()) self->openAppsDidChange();
    });
}

void PUPOpenURLOperation::openAppsDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!applicationChange_.isObserving() || !stillRunning()) return;
    applicationChange_.stop();
    auto device = PUPDevice::currentDevice();
    if (device->isApplicationOpen(bundleIdentifier_)) {
        log().info("%{public}@: %{public}@ did become active", operationDescription(), bundleIdentifier_);
        return endOperationWithResultObject();
    }
    log().info("%{public}@: Unexpected active apps %{public}@", operationDescription(),
               joined(device->allOpenApplications().value_or(std::vector<std::string>{}), ", "));
    failWithUnderlyingError(RKMErrorWithCodeAndUserInfo(101, {{RKMBundleIdentifierErrorKey, bundleIdentifier_}}));
}

void PUPOpenURLOperation::failWithUnderlyingError(std::optional<vorn::Error> error) {
    VORN_ASSERT_MAIN_THREAD();
    if (error && error->domain == QNDErrorDomain && error->code == QNDErrorCodeCancelled) return endOperationWithError(*error);
    vorn::Dictionary userInfo;
    if (!url().empty()) userInfo.set(RKMURLStringErrorKey, url());
    if (error) userInfo.set(vorn::kUnderlyingErrorKey, error->toDictionary());
    endOperationWithError(RKMErrorWithCodeAndUserInfo(102, std::move(userInfo)));
}

void PUPOpenURLOperation::restoreWhitelistIfNeeded() {
    if (!whitelistRestorationBlock_) return;
    auto restore = std::move(whitelistRestorationBlock_);
    whitelistRestorationBlock_ = nullptr;
    restore();
}

void PUPOpenURLOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    lockState_.stop();
    applicationChange_.stop();
    restoreWhitelistIfNeeded();
    deviceObservation_.reset();
}

void PUPOpenURLOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPOpenURLOperation>(weak.lock());
        if (self && self->startAppLockOperation_) self->startAppLockOperation_->cancel();
    });
    // Ending stops the observations (operationWillFinish).
    endWithCancellationUnlessAsking();
}
