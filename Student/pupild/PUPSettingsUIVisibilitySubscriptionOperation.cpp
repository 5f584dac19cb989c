#include "PUPSettingsUIVisibilitySubscriptionOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKSettingsUIVisibilityRequests.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSettingsUIVisibilitySubscriptionOperation)

PUPSettingsUIVisibilitySubscriptionOperation::~PUPSettingsUIVisibilitySubscriptionOperation() { stopObservingVisibility(); }

bool PUPSettingsUIVisibilitySubscriptionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                   std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKSettingsUIVisibilitySubscriptionRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPSettingsUIVisibilitySubscriptionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    provider_ = context()->settingsUIVisibilityProvider();
    startObservingVisibility();
    postVisibilityNotification();
}

void PUPSettingsUIVisibilitySubscriptionOperation::startObservingVisibility() {
    if (!provider_ || token_) return;
    token_ = provider_->settingsUIVisible().addObserver(this, vorn::ObservingOptions::None,
                                                        [this](const auto&) { postVisibilityNotification(); });
}

void PUPSettingsUIVisibilitySubscriptionOperation::stopObservingVisibility() {
    if (provider_ && token_) provider_->settingsUIVisible().removeObserver(token_);
    token_ = {};
}

void PUPSettingsUIVisibilitySubscriptionOperation::postVisibilityNotification() {
    const bool visible = provider_ && provider_->settingsUIVisible().get();
    postNotification(OVKSettingsUIVisibilityDidChangeNotificationName, {{OVKSettingsUIVisibilityUserInfoKey, visible}});
}

void PUPSettingsUIVisibilitySubscriptionOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPSettingsUIVisibilitySubscriptionOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPSettingsUIVisibilitySubscriptionOperation::cancelIfNeeded() {
    if (!isExecuting()) return;
    stopObservingVisibility();
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
