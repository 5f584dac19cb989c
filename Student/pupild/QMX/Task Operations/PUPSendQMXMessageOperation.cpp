#include "PUPSendQMXMessageOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKLocalBackedQMXPrimitives.h"
#include "OrvelleKit/OVKSendQMXMessageRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSendQMXMessageOperation)

bool PUPSendQMXMessageOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!PUPValidateRequestOfClass<OVKSendQMXMessageRequest>(request, error, OVKInvalidParameterError("request"))) return false;
    const auto& r = static_cast<const OVKSendQMXMessageRequest&>(*request);
    if (!r.destinationAddress()) return error = OVKInvalidParameterError("destinationAddress"), false;
    if (!r.sourceQuorvinID()) return error = OVKInvalidParameterError("sourceQuorvinID"), false;
    if (!r.message()) return error = OVKInvalidParameterError("message"), false;
    return true;
}

void PUPSendQMXMessageOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& coding) {
    const auto& request = static_cast<const OVKSendQMXMessageRequest&>(*coding);
    const auto& primitives = context()->QMXPrimitives();
    if (!primitives) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
    auto weak = weak_from_this();
    primitives->sendMessage(*request.message(), *request.destinationAddress(), *request.sourceQuorvinID(),
                            [weak](std::optional<vorn::Error> error) {
                                auto self = std::dynamic_pointer_cast<PUPSendQMXMessageOperation>(weak.lock());
                                if (!self || !self->isExecuting()) return;
                                if (error) return self->endOperationWithError(*error);
                                self->endOperationWithResultObject();
                            });
}

void PUPSendQMXMessageOperation::cancel() {
    PUPTaskOperation::cancel();
    auto weak = weak_from_this();
    vorn::RunLoop::main().post([weak] {
        auto self = std::dynamic_pointer_cast<PUPSendQMXMessageOperation>(weak.lock());
        if (self && self->isExecuting()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
