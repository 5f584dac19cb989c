// Serves OVKListenForQMXMessagesRequest: every message the messaging
// broadcaster hands it goes to the session as
// OVKDidReceiveQMXMessageNotificationName. Runs until cancelled (Quendle 404);
// progress stays at 1 of 2 units while listening, and the end leaves the
// broadcaster.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"

class PUPListenForQMXMessagesOperation : public PUPTaskOperation, public OVKQMXMessageBroadcastHandling {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;
    void processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                        const std::string& senderAddress) override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;
};
