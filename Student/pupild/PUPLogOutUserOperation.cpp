#include "PUPLogOutUserOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/RKMLogOutUserRequest.h"
#include "Quendle/QNDError.h"
#include "PUPCurrentUserManager.h"

PUP_REGISTER_TASK_OPERATION(PUPLogOutUserOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPLogOutUserOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<RKMLogOutUserRequest>(request, error, QNDInvalidParameterError("request"));
}

void PUPLogOutUserOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) { requestToBecomeExclusive(); }

void PUPLogOutUserOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    log().info("%{public}@: Switching to login user", operationDescription());
    auto weak = weak_from_this();
    auto users = PUPCurrentUserManager();
    users->switchToLoginUser([weak, users](std::optional<vorn::Error> failed) {
        vorn::RunLoop::main().post([weak, failed] {
            if (auto self = std::dynamic_pointer_cast<PUPLogOutUserOperation>(weak.lock())) self->logoutDidCompleteWithError(failed);
        });
    });
}

void PUPLogOutUserOperation::logoutDidCompleteWithError(std::optional<vorn::Error> error) {
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    log().info("%{public}@: User switch did start", operationDescription());
    endOperationWithResultObject();
}

void PUPLogOutUserOperation::cancel() {
    PUPTaskOperation::cancel();
    auto weak = weak_from_this();
    vorn::RunLoop::main().post([weak] {
        if (auto self = std::dynamic_pointer_cast<PUPLogOutUserOperation>(weak.lock())) self->logoutDidCompleteWithError(std::nullopt);
    });
}
