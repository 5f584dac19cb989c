#include "PUPFetchMDMIdentityOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchMDMIdentityRequest.h"
#include "OrvelleKit/OVKFetchMDMIdentityResultObject.h"
#include "OrvelleKit/OVKMDMIdentityProvider.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchMDMIdentityOperation)

bool PUPFetchMDMIdentityOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchMDMIdentityRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchMDMIdentityOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto reference = OVKMDMIdentityProvider::mdmIdentityPersistentID();
    auto commonName = OVKMDMIdentityProvider::mdmIdentityCommonName();
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (!reference) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoIdentity));
    auto result = std::make_shared<OVKFetchMDMIdentityResultObject>();
    result->setMdmIdentityPersistentID(*reference);
    result->setMdmIdentityCommonName(commonName);
    endOperationWithResultObject(result);
}
