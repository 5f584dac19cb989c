#include "PUPLeaveControlGroupOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKLeaveControlGroupRequest.h"
#include "OrvelleKit/RKMLeaveControlGroupRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPLeaveControlGroupOperation)

namespace {

std::optional<RKMControlGroupIdentifier> groupIdentifierOfRequest(const std::shared_ptr<vorn::Coding>& request) {
    if (auto leave = std::dynamic_pointer_cast<OVKLeaveControlGroupRequest>(request)) return leave->groupIdentifier();
    if (auto leave = std::dynamic_pointer_cast<RKMLeaveControlGroupRequest>(request)) return leave->groupIdentifier();
    return std::nullopt;
}

}  // namespace

bool PUPLeaveControlGroupOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                    std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (!std::dynamic_pointer_cast<OVKLeaveControlGroupRequest>(request) &&
        !std::dynamic_pointer_cast<RKMLeaveControlGroupRequest>(request)) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (!groupIdentifierOfRequest(request)) {
        error = QNDInvalidParameterError("request.groupIdentifier");
        return false;
    }
    return true;
}

void PUPLeaveControlGroupOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto removed = context()->configurationManager()->removeEnrollmentRecordWithIdentifier(*groupIdentifierOfRequest(request));
    if (!removed) return endOperationWithError(removed.error());
    endOperationWithResultObject();
}
