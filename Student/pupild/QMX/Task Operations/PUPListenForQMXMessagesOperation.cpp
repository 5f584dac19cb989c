#include "PUPListenForQMXMessagesOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKListenForQMXMessagesRequest.h"
#include "OrvelleKit/OVKQMXMessageNotificationInfo.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPListenForQMXMessagesOperation)

bool PUPListenForQMXMessagesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                       std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKListenForQMXMessagesRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPListenForQMXMessagesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& broadcaster = context()->QMXMessageBroadcaster();
    if (!broadcaster) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
    setTotalUnitCount(2);
    setCompletedUnitCount(0);
    broadcaster->addBroadcastHandler(std::dynamic_pointer_cast<OVKQMXMessageBroadcastHandling>(shared_from_this()));
    setCompletedUnitCount(1);
}

void PUPListenForQMXMessagesOperation::processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                                                      const std::string& senderAddress) {
    if (!isExecuting()) return;
    postNotification(OVKDidReceiveQMXMessageNotificationName,
                     OVKQMXMessageNotificationInfo(message, senderQuorvinID, senderAddress).dictionaryValue());
}

void PUPListenForQMXMessagesOperation::cancel() {
    PUPTaskOperation::cancel();
    auto weak = weak_from_this();
    vorn::RunLoop::main().post([weak] {
        auto self = std::dynamic_pointer_cast<PUPListenForQMXMessagesOperation>(weak.lock());
        if (self && self->isExecuting()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void PUPListenForQMXMessagesOperation::operationWillFinish() {
    if (const auto& broadcaster = context()->QMXMessageBroadcaster())
        broadcaster->removeBroadcastHandler(std::dynamic_pointer_cast<OVKQMXMessageBroadcastHandling>(shared_from_this()));
    PUPTaskOperation::operationWillFinish();
}
