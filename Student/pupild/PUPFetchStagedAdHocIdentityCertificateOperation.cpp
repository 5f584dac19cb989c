#include "PUPFetchStagedAdHocIdentityCertificateOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchStagedAdHocIdentityCertificateRequest.h"
#include "OrvelleKit/OVKFetchStagedAdHocIdentityCertificateResultObject.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchStagedAdHocIdentityCertificateOperation)

bool PUPFetchStagedAdHocIdentityCertificateOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                      std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchStagedAdHocIdentityCertificateRequest>(request, error,
                                                                                    OVKInvalidParameterError("request"));
}

void PUPFetchStagedAdHocIdentityCertificateOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchStagedAdHocIdentityCertificateResultObject>();
    if (const auto& session = context()->sessionIdentifier())
        if (auto staged = context()->configurationManager()->stagedClientIdentityForGroupIdentifier(session->groupIdentifier()))
            if (staged->certificate()) result->setStagedAdHocIdentityCertificate(staged->certificate()->dataRepresentation());
    endOperationWithResultObject(result);
}
