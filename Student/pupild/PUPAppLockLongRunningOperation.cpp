#include "PUPAppLockLongRunningOperation.h"

#include "PUPApplicationWorkspace.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPOpenAppLockTransferredAppOperation.h"
#include "PUPVantryBackedAppLauncher.h"

#include "DeviceServices/DSAccessibility.h"
#include "DeviceServices/DSConstants.h"
#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/NotificationCenter.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/RKMStartAppLockRequest.h"
#include "Quendle/QNDError.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
std::string joined(const std::set<std::string>& apps) {
    std::string text;
    for (const auto& app : apps) text += (text.empty() ? "" : ", ") + app;
    return "{" + text + "}";
}
std::string frontApplication() {
    auto apps = PUPDevice::currentDevice()->allOpenApplications();
    return apps && !apps->empty() ? apps->front() : std::string();
}
}  // namespace

bool PUPAppLockLongRunningOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto start = std::dynamic_pointer_cast<RKMStartAppLockRequest>(request);
    if (!start) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (!start->bundleIdentifier() || !PUPApplicationWorkspace::isValidBundleIdentifier(*start->bundleIdentifier())) {
        error = QNDInvalidParameterError("request.bundleIdentifier");
        return false;
    }
    return true;
}

void PUPAppLockLongRunningOperation::removeCurrentAppLock() { PUPAppWhitelist::sharedWhitelist().forceReset(); }

bool PUPAppLockLongRunningOperation::isTetherlockActive() { return vorn::DSAccessibility::isTetherlockActive(); }

vorn::Error PUPAppLockLongRunningOperation::appLockErrorForBundleIdentifier(const std::string& bundleIdentifier,
                                                                          std::optional<vorn::Error> underlying) {
    vorn::Dictionary userInfo{{RKMBundleIdentifierErrorKey, bundleIdentifier}};
    if (underlying) userInfo.set(vorn::kUnderlyingErrorKey, underlying->toDictionary());
    return RKMErrorWithCodeAndUserInfo(107, std::move(userInfo));
}

PUPAppLockLongRunningOperation::~PUPAppLockLongRunningOperation() { endWaitingForTetherlock(); }

std::string PUPAppLockLongRunningOperation::effectiveAppLockedBundleIdentifier() const {
    return transferredBundleIdentifier_.empty() ? currentBundleIdentifier_ : transferredBundleIdentifier_;
}

std::set<std::string> PUPAppLockLongRunningOperation::whitelistedBundleIdentifiers() const {
    std::set<std::string> apps = whitelist_ ? whitelist_->bundleIdentifiers() : std::set<std::string>{};
    if (!currentBundleIdentifier_.empty()) apps.insert(currentBundleIdentifier_);
    if (!transferredBundleIdentifier_.empty()) apps.insert(transferredBundleIdentifier_);
    return apps;
}

void PUPAppLockLongRunningOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    whitelist_ = &PUPAppWhitelist::sharedWhitelist();
    deviceObservation_ = PUPDevicePropertyObservationToken::make("app-lock", true);
    currentBundleIdentifier_ = transferredBundleIdentifier_.empty() ? *requestAs<RKMStartAppLockRequest>()->bundleIdentifier()
                                                                    : transferredBundleIdentifier_;
    transferredBundleIdentifier_.clear();
    std::optional<vorn::Error> error;
    if (!PUPApplicationWorkspace::defaultWorkspace()->isBundleIdentifierLaunchable(currentBundleIdentifier_, error))
        return cleanupAndFinishWithError(appLockErrorForBundleIdentifier(currentBundleIdentifier_, error));
    requestToBecomeExclusive();
}

void PUPAppLockLongRunningOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting() || isEnded() || cleaningUp_) return;
    if (isCancelled()) return cleanupAndFinishWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return cleanupAndFinishWithError(*error);
    auto device = PUPDevice::currentDevice();
    if (isTetherlockActive()) {
        // The lock moves from the app that holds the device now.
        transferredBundleIdentifier_ = effectiveAppLockedBundleIdentifier();
        currentBundleIdentifier_ = frontApplication();
        if (currentBundleIdentifier_ == transferredBundleIdentifier_) transferredBundleIdentifier_.clear();
    }
    const auto* passcode = device->valueForKey(OVKDevicePasscodeEnabledKey).asBool();
    if (device->lockState() != 1 && passcode && *passcode) {
        log().info("%{public}@: Device is locked -- prompting user to unlock", operationDescription());
        auto weak = std::weak_ptr<PUPAppLockLongRunningOperation>(std::static_pointer_cast<PUPAppLockLongRunningOperation>(shared_from_this()));
        const std::string front = frontApplication().empty() ? currentBundleIdentifier_ : frontApplication();
        PUPVantryBackedAppLauncher().openBundleIdentifier(front, [weak](std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting() || self->isEnded() || self->cleaningUp_) return;
            if (error) return self->cleanupAndFinishWithError(*error);
            self->waitingForUnlock_ = true;
            self->lockState_.start(true, [weak] {
                if (auto again = weak.lock()) again->lockStateDidChange();
            });
        });
        return;
    }
    installSingleAppModeRestriction();
}

void PUPAppLockLongRunningOperation::lockStateDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded() || !waitingForUnlock_) return;
    if (PUPDevice::currentDevice()->lockState() != 1) return;
    log().info("%{public}@: Device did unlock", operationDescription());
    waitingForUnlock_ = false;
    lockState_.stop();
    installSingleAppModeRestriction();
}

void PUPAppLockLongRunningOperation::installSingleAppModeRestriction() {
    PUPApplicationWorkspace::defaultWorkspace()->startUsingCachedData();
    const auto apps = whitelistedBundleIdentifiers();
    log().info("%{public}@: Installing Single App Mode restriction for bundle identifiers: %{public}@", operationDescription(),
               joined(apps));
    std::optional<vorn::Error> error;
    if (!whitelist_->setBundleIdentifiers(apps, error)) {
        log().error("%{public}@: Failed to set whitelisted bundle identifiers: %{public}@", operationDescription(),
                    error ? error->description() : std::string());
        return cleanupAndFinishWithError(error.value_or(QNDErrorWithCodeAndUserInfo(1)));
    }
    if (!hasInstalledRestriction_) {
        hasInstalledRestriction_ = true;
        vorn::NotificationCenter::defaultCenter().post(kPUPDidApplyAppLockNotificationName, this);
    }
    if (!transferredBundleIdentifier_.empty()) openTransferredApp();
}

bool PUPAppLockLongRunningOperation::transferLockToBundleIdentifier(const std::string& bundleIdentifier,
                                                                    std::optional<vorn::Error>& error) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT_NAMED(!bundleIdentifier.empty(), "bundleIdentifier");
    VORN_ASSERT(isExecuting(), "Can't transfer app lock with a non-executing operation");
    std::optional<vorn::Error> launchError;
    if (!PUPApplicationWorkspace::defaultWorkspace()->isBundleIdentifierLaunchable(bundleIdentifier, launchError)) {
        error = appLockErrorForBundleIdentifier(bundleIdentifier, launchError);
        return false;
    }
    if (bundleIdentifier == effectiveAppLockedBundleIdentifier()) {
        log().info("%{public}@: Already locked to %{public}@", operationDescription(), bundleIdentifier);
        return true;
    }
    log().info("%{public}@: Transferring app lock from %{public}@ to %{public}@", operationDescription(),
               effectiveAppLockedBundleIdentifier(), bundleIdentifier);
    transferredBundleIdentifier_ = bundleIdentifier;
    if (hasInstalledRestriction_) installSingleAppModeRestriction();
    return true;
}

void PUPAppLockLongRunningOperation::openTransferredApp() {
    VORN_ASSERT(!transferredBundleIdentifier_.empty(), "nil transferred app");
    if (openTransferredAppOperation_) openTransferredAppOperation_->cancel();
    openTransferredAppOperation_ = std::make_shared<PUPOpenAppLockTransferredAppOperation>(transferredBundleIdentifier_);
    openTransferredAppOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { openTransferredAppOperationDidFinish(op); },
                                            QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(openTransferredAppOperation_);
}

void PUPAppLockLongRunningOperation::openTransferredAppOperationDidFinish(QNDOperation& operation) {
    if (!isExecuting() || isEnded() || cleaningUp_ || openTransferredAppOperation_.get() != &operation) return;
    if (auto error = operation.error())
        log().error("%{public}@: Failed to open transferred app: %{public}@", operationDescription(), error->description());
    openTransferredAppOperation_.reset();
    currentBundleIdentifier_ = std::exchange(transferredBundleIdentifier_, std::string());
    whitelistSingleBundleIdentifier(currentBundleIdentifier_);
}

void PUPAppLockLongRunningOperation::whitelistSingleBundleIdentifier(const std::string& bundleIdentifier) {
    log().info("%{public}@: Whitelisting only %{public}@", operationDescription(), bundleIdentifier);
    std::optional<vorn::Error> error;
    if (whitelist_->setBundleIdentifiers({bundleIdentifier}, error)) return;
    log().error("%{public}@: Failed to set whitelist to only %{public}@: %{public}@", operationDescription(), bundleIdentifier,
                error ? error->description() : std::string());
    cleanupAndFinishWithError(error.value_or(QNDErrorWithCodeAndUserInfo(1)));
}

void PUPAppLockLongRunningOperation::cleanupAndFinishWithError(vorn::Error error) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_ASSERT(!cleaningUp_, "Cleanup and finish should only be called once");
    cleaningUp_ = true;
    error_ = std::move(error);
    if (waitingForUnlock_) {
        lockState_.stop();
        waitingForUnlock_ = false;
    }
    if (openTransferredAppOperation_) {
        openTransferredAppOperation_->cancel();
        openTransferredAppOperation_.reset();
    }
    removeCurrentAppLock();
    PUPApplicationWorkspace::defaultWorkspace()->stopUsingCachedData();
    log().info("%{public}@: Waiting for Tetherlock to end", operationDescription());
    auto weak = std::weak_ptr<PUPAppLockLongRunningOperation>(std::static_pointer_cast<PUPAppLockLongRunningOperation>(shared_from_this()));
    waitForExitFromSingleAppModeTimeoutTimer_ = vorn::RunLoop::main().after(kWaitForExitFromSingleAppModeTimeout, [weak] {
        if (auto self = weak.lock()) self->waitForExitFromSingleAppModeTimeoutDidFire();
    });
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        vorn::kDSTetherlockStatusNotificationName, nullptr, [weak](const vorn::SystemNotification&) {
            vorn::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->tetherlockActiveStatusDidChange();
            });
        });
    if (token) tetherlockToken_ = *token;
    else log().error("%{public}@: Could not observe Tetherlock: %{public}@", operationDescription(), token.error().description());
    tetherlockActiveStatusDidChange();
}

void PUPAppLockLongRunningOperation::tetherlockActiveStatusDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded() || !cleaningUp_) return;
    if (isTetherlockActive()) return log().info("%{public}@: Tetherlock is still active", operationDescription());
    endWaitingForTetherlock();
    if (error_) return endOperationWithError(*error_);
    endOperationWithResultObject();
}

void PUPAppLockLongRunningOperation::waitForExitFromSingleAppModeTimeoutDidFire() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    log().error("%{public}@: Tetherlock did not end in time", operationDescription());
    endWaitingForTetherlock();
    vorn::Dictionary userInfo;
    if (error_) userInfo.set(vorn::kUnderlyingErrorKey, error_->toDictionary());
    endOperationWithError(RKMErrorWithCodeAndUserInfo(106, std::move(userInfo)));
}

void PUPAppLockLongRunningOperation::endWaitingForTetherlock() {
    waitForExitFromSingleAppModeTimeoutTimer_.cancel();
    if (tetherlockToken_) (void)vorn::SystemNotificationCenter::shared().cancel(*tetherlockToken_);
    tetherlockToken_.reset();
}

void PUPAppLockLongRunningOperation::cancel() {
    const bool first = !isCancelled();
    if (first) {
        vorn::DispatchQueue::main().async([weak = weak_from_this()] {
            auto self = std::static_pointer_cast<PUPAppLockLongRunningOperation>(weak.lock());
            if (!self || !self->isExecuting() || self->isEnded() || self->cleaningUp_) return;
            log().info("%{public}@: Operation canceled", self->operationDescription());
            self->cleanupAndFinishWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        });
    }
    PUPTaskOperation::cancel();
}

void PUPAppLockLongRunningOperation::operationWillFinish() {
    VORN_ASSERT_MAIN_THREAD();
    endWaitingForTetherlock();
    lockState_.stop();
    if (hasInstalledRestriction_) vorn::NotificationCenter::defaultCenter().post(kPUPDidRemoveAppLockNotificationName, this);
    deviceObservation_.reset();
    PUPTaskOperation::operationWillFinish();
}
