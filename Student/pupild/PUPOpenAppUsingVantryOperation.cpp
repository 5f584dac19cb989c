#include "PUPOpenAppUsingVantryOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSOpenApplicationService.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKError.h"

namespace {
std::optional<vorn::Error> underlyingError(const vorn::Error& error) {
    const auto* underlying = error.userInfo.dictionary(vorn::kUnderlyingErrorKey);
    return underlying ? vorn::Error::fromDictionary(*underlying) : std::nullopt;
}
// Settings keys of an activity-continuation action.
constexpr std::int64_t kActivityTypeSetting = 5;
constexpr std::int64_t kActivityDataSetting = 7;
}  // namespace

PUPOpenAppUsingVantryOperation::PUPOpenAppUsingVantryOperation(std::string bundleIdentifier,
                                                               std::optional<std::string> activityType,
                                                               std::optional<vorn::Data> activityData)
    : bundleIdentifier_(std::move(bundleIdentifier)),
      activityType_(std::move(activityType)),
      activityData_(std::move(activityData)) {}

bool PUPOpenAppUsingVantryOperation::isLockedError(const vorn::Error& error) {
    auto underlying = underlyingError(error);
    return underlying && underlying->domain == vorn::kDSOpenApplicationErrorDomain &&
           underlying->code == vorn::kDSOpenApplicationLocked;
}

bool PUPOpenAppUsingVantryOperation::isRequestDeniedError(const vorn::Error& error) {
    return error.domain == vorn::kDSOpenApplicationServiceErrorDomain &&
           error.code == vorn::kDSOpenApplicationServiceRequestDenied;
}

bool PUPOpenAppUsingVantryOperation::isUnspecifiedError(const vorn::Error& error) {
    return error.domain == vorn::kDSOpenApplicationErrorDomain && error.code == vorn::kDSOpenApplicationUnspecified;
}

bool PUPOpenAppUsingVantryOperation::isTetherlockActiveError(const vorn::Error& error) {
    if (!isRequestDeniedError(error)) return false;
    auto underlying = underlyingError(error);
    return underlying && isUnspecifiedError(*underlying);
}

std::optional<vorn::Error> PUPOpenAppUsingVantryOperation::realErrorForError(std::optional<vorn::Error> error) {
    if (error && isLockedError(*error)) return std::nullopt;
    return error;
}

bool PUPOpenAppUsingVantryOperation::shouldRetryAfterError(const std::optional<vorn::Error>& error) {
    return error && isTetherlockActiveError(*error);
}

void PUPOpenAppUsingVantryOperation::main() { tryToOpenAppIfAttemptsRemainAfterDelay(0); }

void PUPOpenAppUsingVantryOperation::tryToOpenAppIfAttemptsRemainAfterDelay(double delay) {
    if (attemptsRemaining_ == 0) return finishWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeAppLaunchFailed));
    --attemptsRemaining_;
    if (delay == 0) return tryToOpenApp();
    vorn::RunLoop::main().after(delay, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPOpenAppUsingVantryOperation>(weak.lock())) self->tryToOpenApp();
    });
}

void PUPOpenAppUsingVantryOperation::tryToOpenApp() {
    std::weak_ptr<vorn::Operation> weak = weak_from_this();
    vorn::DSOpenApplicationService::shared()->openApplication(
        bundleIdentifier_, makeOptionsDictionary(), [weak](std::optional<vorn::Error> reported) {
            auto self = std::static_pointer_cast<PUPOpenAppUsingVantryOperation>(weak.lock());
            if (!self) return;
            auto error = realErrorForError(std::move(reported));
            if (shouldRetryAfterError(error)) return self->tryToOpenAppIfAttemptsRemainAfterDelay(kRetryDelay);
            self->finishWithError(std::move(error));
        });
}

void PUPOpenAppUsingVantryOperation::finishWithError(std::optional<vorn::Error> error) {
    if (error) endOperationWithError(std::move(*error));
    else endOperationWithResultObject();
}

vorn::Dictionary PUPOpenAppUsingVantryOperation::makeOptionsDictionary() const {
    vorn::Dictionary options{{vorn::kDSOpenOptionUnlockDevice, true}, {vorn::kDSOpenOptionPromptUnlockDevice, true}};
    if (auto actions = makeActions()) options.set(vorn::kDSOpenOptionActions, *actions);
    return options;
}

std::optional<vorn::Array> PUPOpenAppUsingVantryOperation::makeActions() const {
    if (!activityType_ && !activityData_) return std::nullopt;
    // One activity-continuation action; its settings are keyed by number.
    vorn::Dictionary settings;
    if (activityType_) settings.set(std::to_string(kActivityTypeSetting), *activityType_);
    if (activityData_) settings.set(std::to_string(kActivityDataSetting), *activityData_);
    return vorn::Array{vorn::Value(vorn::Dictionary{{"ActionType", "ActivityContinuation"}, {"Settings", settings}})};
}
