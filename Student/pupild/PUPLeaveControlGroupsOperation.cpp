#include "PUPLeaveControlGroupsOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKLeaveControlGroupsRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPLeaveControlGroupsOperation)

bool PUPLeaveControlGroupsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                     std::optional<vorn::Error>& error) {
    VORN_PARAMETER_ASSERT(request);
    return PUPValidateRequestWithField<OVKLeaveControlGroupsRequest>(
        request, error, QNDInvalidParameterError("request"), [](const auto& r) { return bool(r.groupIdentifiers()); },
        "request.groupIdentifiers");
}

void PUPLeaveControlGroupsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    VORN_PARAMETER_ASSERT(request);
    const auto& identifiers = *std::static_pointer_cast<OVKLeaveControlGroupsRequest>(request)->groupIdentifiers();
    auto removed = context()->configurationManager()->removeEnrollmentRecordsWithIdentifiers({identifiers.begin(), identifiers.end()});
    if (!removed) return endOperationWithError(removed.error());
    endOperationWithResultObject();
}
