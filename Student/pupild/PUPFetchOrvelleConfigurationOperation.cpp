#include "PUPFetchOrvelleConfigurationOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchOrvelleConfigurationOperation)

bool PUPFetchOrvelleConfigurationOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                            std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchOrvelleConfigurationRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchOrvelleConfigurationOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchOrvelleConfigurationResultObject>();
    if (auto configuration = context()->configurationManager()->effectiveManagedConfiguration()) {
        result->setConfigurationsByType({{"1", vorn::Value(*configuration)}});
        result->setConfiguration(std::move(configuration));
    }
    endOperationWithResultObject(result);
}
