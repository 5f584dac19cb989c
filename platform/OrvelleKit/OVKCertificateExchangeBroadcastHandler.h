// Answers certificate-exchange requests (OVKCertificateExchangeMessage.h) that
// reach this device through the message broadcaster: its delegate decides each
// one, and the answer goes back to the sender's address as this device's
// account (from the account provider). The requester handed to the delegate
// is always the sender the messaging service authenticated.
//
//   auto handler = std::make_shared<OVKCertificateExchangeBroadcastHandler>(primitives, accountProvider);
//   handler->setDelegate(library);
//   broadcaster->addBroadcastHandler(handler);
//
// A malformed request is logged and dropped; a refused one is answered as
// refused. Main thread only (the broadcaster delivers there).
#pragma once

#include "OrvelleKit/OVKCertificateExchangeBroadcastHandlerDelegate.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"
#include "OrvelleKit/OVKQMXPrimitives.h"
#include "OrvelleKit/OVKQuorvinIDProviding.h"

#include <memory>

class OVKCertificateExchangeBroadcastHandler : public OVKQMXMessageBroadcastHandling {
public:
    OVKCertificateExchangeBroadcastHandler(std::shared_ptr<OVKQMXPrimitives> primitives,
                                           std::shared_ptr<OVKQuorvinIDProviding> quorvinIDProvider)
        : primitives_(std::move(primitives)), quorvinIDProvider_(std::move(quorvinIDProvider)) {}

    void setDelegate(std::weak_ptr<OVKCertificateExchangeBroadcastHandlerDelegate> delegate) { delegate_ = std::move(delegate); }

    void processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                        const std::string& senderAddress) override;

private:
    std::shared_ptr<OVKQMXPrimitives> primitives_;
    std::shared_ptr<OVKQuorvinIDProviding> quorvinIDProvider_;
    std::weak_ptr<OVKCertificateExchangeBroadcastHandlerDelegate> delegate_;
};
