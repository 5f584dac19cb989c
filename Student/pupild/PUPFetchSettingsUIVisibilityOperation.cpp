#include "PUPFetchSettingsUIVisibilityOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKSettingsUIVisibilityProvider.h"
#include "OrvelleKit/OVKSettingsUIVisibilityRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchSettingsUIVisibilityOperation)

bool PUPFetchSettingsUIVisibilityOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                            std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchSettingsUIVisibilityRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchSettingsUIVisibilityOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchSettingsUIVisibilityResultObject>();
    const auto& provider = context()->settingsUIVisibilityProvider();
    result->setSettingsUIVisible(provider && provider->settingsUIVisible().get());
    endOperationWithResultObject(result);
}
