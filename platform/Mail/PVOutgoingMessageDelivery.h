// The plain outgoing delivery: reads the message body from the library (or
// takes the body it was given) and sends it over SMTP to the set account's
// server, with the password from the credential store; through kept
// connections when it is given them.
#pragma once

#include "Mail/MailCredentialStore.h"
#include "Mail/MailLibrary.h"
#include "Mail/PVMessageDelivery.h"
#include "Mail/SMTPClient.h"

#include <memory>
#include <optional>
#include <string>

namespace vorn {

struct MailDeliveryContext {
    std::shared_ptr<MailLibrary> library;
    std::shared_ptr<MailCredentialStore> credentials;
    std::string caFile;        // trust anchors for the outgoing servers; empty: the system's
    long timeoutSeconds = 120;
};

class PVOutgoingMessageDelivery : public PVMessageDelivery {
public:
    PVOutgoingMessageDelivery(PVLibraryMessage message, MailDeliveryContext context, Kind kind = Kind::Outgoing)
        : PVMessageDelivery(std::move(message)), context_(std::move(context)), kind_(kind) {}

    Kind kind() const override { return kind_; }
    void setBody(Data body) { body_ = std::move(body); }
    // Connections kept open between messages (a processing run's); none: a connection of its own.
    void setConnections(std::shared_ptr<SMTPConnectionCache> connections) { connections_ = std::move(connections); }
    PVDeliveryResult deliverSynchronously(const std::function<void(bool keepOutboxCopy)>& completion) override;

private:
    MailDeliveryContext context_;
    Kind kind_;
    std::optional<Data> body_;
    std::shared_ptr<SMTPConnectionCache> connections_;
};

}  // namespace vorn
