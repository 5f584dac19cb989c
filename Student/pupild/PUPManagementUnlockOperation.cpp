#include "PUPManagementUnlockOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/RKMManagementUnlockRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPManagementUnlockOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPManagementUnlockOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<RKMManagementUnlockRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPManagementUnlockOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    log().info("%{public}@: Unlocking by becoming exclusive", operationDescription());
    requestToBecomeExclusive();
}

void PUPManagementUnlockOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    log().info("%{public}@: Did become exclusive", operationDescription());
    endOperationWithResultObject();
}
