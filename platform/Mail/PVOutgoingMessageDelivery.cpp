#include "Mail/PVOutgoingMessageDelivery.h"

#include "Mail/SMTPClient.h"

namespace vorn {

PVDeliveryResult PVOutgoingMessageDelivery::deliverSynchronously(const std::function<void(bool)>& completion) {
    auto finish = [&](PVDeliveryResult result) {
        if (completion) completion(result.status != DeliveryStatus::Success);
        return result;
    };
    const auto& acct = account();
    if (!acct || acct->smtpURL.empty())
        return finish(PVDeliveryResult(DeliveryStatus::Failed,
                                       Error(kSMTPErrorDomain, 0, Dictionary{{kLocalizedDescriptionKey, "no outgoing server"}})));
    Data body;
    if (body_) {
        body = *body_;
    } else {
        if (!context_.library)
            return finish(PVDeliveryResult(DeliveryStatus::Failed, Error(kSMTPErrorDomain, 0)));
        auto data = context_.library->bodyData(message());
        if (!data) return finish(PVDeliveryResult(DeliveryStatus::Failed, data.error()));
        body = std::move(*data);
    }
    SMTPRequest request;
    request.url = acct->smtpURL;
    request.username = acct->smtpUsername;
    request.from = message().sender.empty() ? acct->emailAddress : message().sender;
    request.recipients = message().recipients;
    request.caFile = context_.caFile;
    request.timeoutSeconds = context_.timeoutSeconds;
    if (!request.username.empty() && context_.credentials) {
        auto password = context_.credentials->password(acct->identifier);
        if (!password) return finish(PVDeliveryResult(DeliveryStatus::TransientFailure, password.error()));
        request.password = std::move(*password);
    }
    if (auto d = delegate()) d->setPercentDone(0.0);
    PVDeliveryResult result =
        connections_ ? connections_->send(request, body) : SMTPClient::send(request, body);
    if (auto d = delegate()) d->setPercentDone(1.0);
    return finish(std::move(result));
}

}  // namespace vorn
