// Serves OVKSettingsUIVisibilitySubscriptionRequest (local clients only): posts
// the pane's visibility at once and on every change until cancelled (then
// Quendle error 404).
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKSettingsUIVisibilityProvider.h"

class PUPSettingsUIVisibilitySubscriptionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    ~PUPSettingsUIVisibilitySubscriptionOperation() override;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;
    void startObservingVisibility();
    void stopObservingVisibility();
    void postVisibilityNotification();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void cancelIfNeeded();
    std::shared_ptr<OVKSettingsUIVisibilityProvider> provider_;
    vorn::ObservationToken token_;
};
