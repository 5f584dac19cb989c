#include "PUPWakeScreenOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKWakeScreenRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPWakeScreenOperation)

bool PUPWakeScreenOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKWakeScreenRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPWakeScreenOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
}

void PUPWakeScreenOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPWakeScreenOperation>(weak.lock());
        if (self && self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
