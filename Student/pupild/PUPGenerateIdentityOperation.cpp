#include "PUPGenerateIdentityOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKGenerateIdentityRequest.h"
#include "OrvelleKit/OVKGenerateIdentityResultObject.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPGenerateIdentityOperation)

bool PUPGenerateIdentityOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestWithField<OVKGenerateIdentityRequest>(
        request, error, QNDInvalidParameterError("request"), [](const auto& r) { return bool(r.commonName()); },
        "request.commonName");
}

void PUPGenerateIdentityOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto& commonName = *std::static_pointer_cast<OVKGenerateIdentityRequest>(request)->commonName();
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto identity = keychain ? keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(commonName))
                             : vorn::Expected<std::shared_ptr<OVKIdentity>>(nullptr);
    if (!identity || !*identity || !(*identity)->certificate())
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeIdentityNotMade));
    auto result = std::make_shared<OVKGenerateIdentityResultObject>();
    result->setCertificateData((*identity)->certificate()->dataRepresentation());
    result->setPrivateKeyData((*identity)->privateKeyData());
    endOperationWithResultObject(result);
}
