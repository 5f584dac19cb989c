#include "PUPEmptyOperation.h"

#include "OrvelleKit/OVKEmptyRequest.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"

PUP_REGISTER_TASK_OPERATION(PUPEmptyOperation)

bool PUPEmptyOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKEmptyRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPEmptyOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    if (log.isEnabled(vorn::LogLevel::Info)) log.info("%{public}@: Empty Operation", operationDescription());
    endOperationWithResultObject();
}
