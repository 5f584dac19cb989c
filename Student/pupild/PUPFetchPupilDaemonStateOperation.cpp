#include "PUPFetchPupilDaemonStateOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKPresenceRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchPupilDaemonStateOperation)

bool PUPFetchPupilDaemonStateOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchPupilDaemonStateRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchPupilDaemonStateOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchPupilDaemonStateResultObject>();
    if (auto daemon = context()->daemon()) result->setStateDictionary(daemon->stateDictionary());
    endOperationWithResultObject(result);
}
