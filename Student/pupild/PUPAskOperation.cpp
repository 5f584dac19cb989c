#include "PUPAskOperation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPFeatureToken.h"
#include "PUPManagementUnlockOperation.h"
#include "PUPShowUserNotificationOperation.h"
#include "PUPUserNotificationResultObject.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "OrvelleKit/RKMManagementUnlockRequest.h"
#include "Quendle/QNDError.h"
#include "SystemAlerts/SystemAlertService.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}

}  // namespace

PUPAskOperation::PUPAskOperation(std::shared_ptr<vorn::Coding> request, std::shared_ptr<PUPTaskOperationContext> context,
                                 std::weak_ptr<PUPTaskOperationDelegate> delegate, std::shared_ptr<PUPFeatureProtocol> feature,
                                 std::optional<PUPAskAlertModel> alertModel)
    : PUPTaskOperation(std::move(request), std::move(context), std::move(delegate)),
      feature_(std::move(feature)),
      alertModel_(std::move(alertModel)) {}

const std::shared_ptr<QNDSerialOperationQueue>& PUPAskOperation::notificationOperationQueue() {
    static const auto queue = std::make_shared<QNDSerialOperationQueue>("com.quorvin.pupild.notifications");
    return queue;
}

void PUPAskOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) { askIfNeeded(); }

void PUPAskOperation::askIfNeeded() {
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));

    std::uint64_t permission = 0;
    if (feature_) {
        std::optional<vorn::Error> featureError;
        permission = feature_->permissionWithError(featureError);
        if ((permission & 1) == 0)
            return endOperationWithError(featureError.value_or(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed)));
    }
    const std::string& sessionToken = context()->sessionToken();
    featureToken_.clear();
    if (feature_ && !sessionToken.empty()) featureToken_ = PUPFeatureToken(sessionToken, feature_->OVKFeature()).stringValue();

    // Without an authenticator nobody can tell what the student agreed to: fail
    // closed rather than count everything as authenticated.
    const auto& authenticator = context()->tokenAuthenticator();
    if (!authenticator || sessionToken.empty()) {
        log().error("%{public}@: No token authenticator or session token; refusing to assume the student agreed",
                    operationDescription());
        return failWithUnderlyingError(std::nullopt);
    }
    const bool sessionAuthenticated = authenticator->isTokenAuthenticated(sessionToken);
    const bool featureAuthenticated = featureToken_.empty() || authenticator->isTokenAuthenticated(featureToken_);
    const bool featureSettled = (permission & 2) == 0 || featureAuthenticated;
    const std::string featureName = feature_ ? feature_->OVKFeature() : std::string("(none)");

    std::weak_ptr<PUPAskOperation> weak = std::static_pointer_cast<PUPAskOperation>(shared_from_this());
    const bool questionNeeded = !sessionAuthenticated || !featureSettled;
    if (questionNeeded && PUPDevice::currentDevice()->lockState() == 3) {
        // A question cannot show over the teacher's lock; only the locking session may take it away.
        if (auto refusal = teacherLockRefusal()) {
            log().error("%{public}@: Another session's lock is on the screen; not asking", operationDescription());
            return endOperationWithError(*refusal);
        }
        auto unlock = std::make_shared<PUPManagementUnlockOperation>(
            std::make_shared<RKMManagementUnlockRequest>(), context(),
            std::weak_ptr<PUPTaskOperationDelegate>(std::shared_ptr<PUPTaskOperationDelegate>(shared_from_this(), this)));
        unlockOperation_ = unlock;
        unlock->addTarget(weak_from_this(), [this](QNDOperation& finished) { unlockOperationDidFinish(finished); },
                          QNDOperationEventFinished);
        return enqueueOperation(unlock);
    }
    if (sessionAuthenticated && featureSettled) {
        log().info("%{public}@: Feature is allowed: %{public}@", operationDescription(), featureName);
        return endOperationWithResultObject(nullptr);
    }
    if (sessionAuthenticated) {
        log().info("%{public}@: Feature is not authenticated prompting user to allow feature: %{public}@",
                   operationDescription(), featureName);
        return wakeScreenWithCompletion([weak] {
            if (auto self = weak.lock()) self->ask(Question::Permission);
        });
    }
    log().info("%{public}@: Session is not authenticated prompting user to take part in class: %@", operationDescription(),
               sessionToken);
    wakeScreenWithCompletion([weak] {
        if (auto self = weak.lock()) self->ask(Question::Join);
    });
}

void PUPAskOperation::unlockOperationDidFinish(QNDOperation& unlock) {
    VORN_ASSERT_MAIN_THREAD();
    if (unlockOperation_.get() != &unlock) return;
    unlockOperation_.reset();
    if (!isExecuting() || isEnded()) return;
    if (auto error = unlock.error()) return failWithUnderlyingError(error);
    askIfNeeded();
}

void PUPAskOperation::wakeScreenWithCompletion(std::function<void()> completion) {
    // The alert itself wakes the screen; no wake-screen operation is started.
    completion();
}

void PUPAskOperation::ask(Question question) {
    vorn::Dictionary options;
    std::uint64_t flags = 0;
    if (question == Question::Join) {
        options = joinClassPromptOptions();
        flags = joinClassPromptFlags();
    } else {
        if (alertModel_) {
            options.set(vorn::kSystemAlertHeaderKey, alertModel_->title());
            options.set(vorn::kSystemAlertMessageKey, alertModel_->message());
        }
        for (const auto& [key, value] : askPermissionPromptOptions()) options.set(key, value);
        flags = askPermissionPromptFlags();
    }
    auto alert = std::make_shared<PUPShowUserNotificationOperation>(std::move(options), 0, flags);
    askOperation_ = alert;
    std::weak_ptr<const void> owner = shared_from_this();
    alert->addTarget(owner, [this](QNDOperation&) { askOperationDidStart(); }, QNDOperationEventStarted);
    alert->addTarget(owner, [this, question](QNDOperation& op) { askOperationDidFinish(question, op); }, QNDOperationEventFinished);
    notificationOperationQueue()->addOperation(alert);
}

void PUPAskOperation::askOperationDidStart() {
    VORN_ASSERT_MAIN_THREAD();
    if (isPrompting_) return;
    isPrompting_ = true;
    postNotification(OVKOperationDidBeginPromptingForRequestPermissionNotificationName);
}

void PUPAskOperation::askOperationDidFinish(Question question, QNDOperation& alert) {
    VORN_ASSERT_MAIN_THREAD();
    askOperation_.reset();
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = alert.error()) {
        log().error("%{public}@: User notification operation failed. Error: %{public}@", operationDescription(), *error);
        return failWithUnderlyingError(error);
    }
    auto result = std::dynamic_pointer_cast<PUPUserNotificationResultObject>(alert.resultObject());
    // A result without flags is no answer: it reads as dismissed, never as the default button.
    const std::uint64_t response = result ? result->selectedResponse() : vorn::kSystemAlertCancelResponse;
    const bool taken = question == Question::Join ? handleJoinClassPromptResponse(response)
                                                  : handleAskPermissionPromptResponse(response);
    if (taken) return;
    if (response == vorn::kSystemAlertCancelResponse) {
        log().info("%{public}@: User canceled notification", operationDescription());
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed));
    }
    log().error("%{public}@: Unhandled user notification response: %{public}@", operationDescription(),
                static_cast<std::int64_t>(response));
    failWithUnderlyingError(std::nullopt);
}

void PUPAskOperation::failWithUnderlyingError(std::optional<vorn::Error> error) {
    vorn::Dictionary userInfo;
    if (error) {
        userInfo.set(vorn::kUnderlyingErrorKey, error->toDictionary());
    } else {
        log().error("%{public}@: Failing with no underlying error", operationDescription());
    }
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeAskFailed, std::move(userInfo)));
}

void PUPAskOperation::acceptJoinPrompt() {
    log().info("%{public}@: User responded with Join", operationDescription());
    OVKUsageStatistics::logDidAcceptJoinCourse();
    context()->tokenAuthenticator()->authenticateToken(context()->sessionToken());
    askIfNeeded();
}

void PUPAskOperation::denyJoinPrompt() {
    log().info("%{public}@: User responded with Ignore", operationDescription());
    OVKUsageStatistics::logDidDenyJoinCourse();
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed));
}

void PUPAskOperation::denyPermissionPrompt() {
    log().info("%{public}@: User responded with deny", operationDescription());
    OVKUsageStatistics::logDidDenyAction();
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed));
}

void PUPAskOperation::acceptPermissionPrompt() {
    log().info("%{public}@: User responded with allow", operationDescription());
    OVKUsageStatistics::logDidAllowAction();
    if (!featureToken_.empty()) context()->tokenAuthenticator()->authenticateToken(featureToken_);
    askIfNeeded();
}

void PUPAskOperation::alwaysAllowPermissionPrompt() {
    log().info("%{public}@: User responded with always allow", operationDescription());
    OVKUsageStatistics::logDidAllowAction();
    if (feature_) feature_->setPermission(1);
    if (!featureToken_.empty()) context()->tokenAuthenticator()->authenticateToken(featureToken_);
    vorn::NotificationCenter::defaultCenter().post(OVKStudentPermissionsDidChangeNotificationName);
    askIfNeeded();
}

void PUPAskOperation::operationWillFinish() {
    if (isPrompting_) {
        postNotification(OVKOperationDidEndPromptingForRequestPermissionNotificationName);
        isPrompting_ = false;
    }
    PUPTaskOperation::operationWillFinish();
}

void PUPAskOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPAskOperation>(weak.lock());
        if (!self) return;
        if (self->unlockOperation_) self->unlockOperation_->cancel();
        if (self->askOperation_) self->askOperation_->cancel();
    });
}
