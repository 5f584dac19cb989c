#include "PUPStopAppLockOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/RKMStopAppLockRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPStopAppLockOperation)

bool PUPStopAppLockOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<RKMStopAppLockRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPStopAppLockOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    log.info("%{public}@: Stopping app lock by becoming exclusive", operationDescription());
    requestToBecomeExclusive();
}

void PUPStopAppLockOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    endOperationWithResultObject();
}
