#include "PUPFetchConfigurationTypeOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchConfigurationTypeOperation)

bool PUPFetchConfigurationTypeOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                         std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchConfigurationTypeRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchConfigurationTypeOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchConfigurationTypeResultObject>();
    result->setConfigurationType(context()->configurationManager()->configurationType());
    endOperationWithResultObject(result);
}
