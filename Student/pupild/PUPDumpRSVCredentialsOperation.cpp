#include "PUPDumpRSVCredentialsOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKDumpRSVCredentialsRequest.h"
#include "OrvelleKit/OVKRSVCredentialStoreFactory.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPDumpRSVCredentialsOperation)

bool PUPDumpRSVCredentialsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKDumpRSVCredentialsRequest>(request, error, QNDInvalidParameterError("request"));
}

vorn::Dictionary PUPDumpRSVCredentialsOperation::credentials() {
    return {{"Student", OVKRSVCredentialStoreFactory::studentCredentialStore()->debugInfo()},
            {"Instructor", OVKRSVCredentialStoreFactory::instructorCredentialStore()->debugInfo()}};
}

void PUPDumpRSVCredentialsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    endOperationWithResultObject(std::make_shared<OVKDumpRSVCredentialsResultObject>(credentials()));
}
