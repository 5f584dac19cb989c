#include "OrvelleKit/OVKPrimitiveBackedCertificateConduit.h"

#include "OrvelleKit/OVKCertificateExchangeMessage.h"
#include "OrvelleKit/OVKError.h"

#include "Foundation/RunLoop.h"
#include "Foundation/UUID.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

// One request to one account, ended by its answer, a send failure, the time-out or a cancel.
class OVKFetchCertificateOverQMXOperation final : public QNDOperation {
public:
    OVKFetchCertificateOverQMXOperation(std::weak_ptr<OVKPrimitiveBackedCertificateConduit> conduit, std::string destination,
                                        std::string source, OVKCertificateExchangeRequestMessage request, double timeout)
        : conduit_(std::move(conduit)), destination_(std::move(destination)), source_(std::move(source)),
          request_(std::move(request)), timeout_(timeout) {}

    void cancel() override {
        QNDOperation::cancel();
        vorn::RunLoop::main().post([weak = weak_from_this()] {
            auto self = std::static_pointer_cast<OVKFetchCertificateOverQMXOperation>(weak.lock());
            if (self && self->isExecuting()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        });
    }

protected:
    bool isAsynchronous() const override { return true; }

    void main() override {
        auto conduit = conduit_.lock();
        if (isCancelled() || !conduit) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        request_.requestIdentifier = vorn::UUID::random().uuidString();
        auto weak = std::weak_ptr<OVKFetchCertificateOverQMXOperation>(
            std::static_pointer_cast<OVKFetchCertificateOverQMXOperation>(shared_from_this()));
        conduit->registerPending(request_.requestIdentifier, destination_,
                                 [weak](vorn::Expected<std::vector<vorn::Data>> answer) {
                                     auto self = weak.lock();
                                     if (!self || !self->isExecuting()) return;
                                     if (answer) self->endOperationWithResultObject(std::make_shared<OVKFetchCertificatesResultObject>(*answer));
                                     else self->endOperationWithError(answer.error());
                                 });
        timer_ = vorn::RunLoop::main().after(timeout_, [weak, timeout = timeout_] {
            auto self = weak.lock();
            if (!self || !self->isExecuting()) return;
            log().error("No certificate answer from %@ within %.0f seconds", self->destination_, timeout);
            self->endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeTimedOut, {{kOVKItemNameErrorKey, self->destination_}}));
        });
        conduit->sendRequest(destination_, source_, request_.dictionaryValue(), [weak](std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting() || !error) return;
            self->endOperationWithError(*error);  // nobody at the account's address, or a refused send
        });
    }

    void operationWillFinish() override {
        timer_.cancel();
        if (auto conduit = conduit_.lock(); conduit && !request_.requestIdentifier.empty())
            conduit->unregisterPending(request_.requestIdentifier);
    }

private:
    std::weak_ptr<OVKPrimitiveBackedCertificateConduit> conduit_;
    std::string destination_;
    std::string source_;
    OVKCertificateExchangeRequestMessage request_;
    double timeout_;
    vorn::TimerHandle timer_;
};

}  // namespace

std::shared_ptr<OVKPrimitiveBackedCertificateConduit> OVKPrimitiveBackedCertificateConduit::make(
    std::shared_ptr<OVKQMXPrimitives> primitives, std::shared_ptr<OVKConcreteQMXAddressTranslator> translator) {
    return std::make_shared<OVKPrimitiveBackedCertificateConduit>(std::move(primitives), std::move(translator));
}

OVKPrimitiveBackedCertificateConduit::OVKPrimitiveBackedCertificateConduit(
    std::shared_ptr<OVKQMXPrimitives> primitives, std::shared_ptr<OVKConcreteQMXAddressTranslator> translator)
    : primitives_(std::move(primitives)), translator_(std::move(translator)) {}

std::shared_ptr<QNDOperation> OVKPrimitiveBackedCertificateConduit::operationToFetchCertificate(
    const std::string& destinationQuorvinID, const std::string& sourceQuorvinID, const std::string& destinationDeviceIdentifier,
    const RKMControlGroupIdentifier& controlGroupIdentifier, std::int64_t sourceRole, std::int64_t destinationRole,
    const std::optional<vorn::Data>& requesterCertificate, double timeout) {
    OVKCertificateExchangeRequestMessage request;
    request.controlGroupIdentifier = controlGroupIdentifier;
    request.sourceRole = sourceRole;
    request.destinationRole = destinationRole;
    request.destinationDeviceIdentifier = destinationDeviceIdentifier;
    request.requesterCertificate = requesterCertificate;
    return std::make_shared<OVKFetchCertificateOverQMXOperation>(weak_from_this(), destinationQuorvinID, sourceQuorvinID,
                                                                 std::move(request), timeout);
}

void OVKPrimitiveBackedCertificateConduit::sendRequest(const std::string& destinationQuorvinID, const std::string& sourceQuorvinID,
                                                       const vorn::Dictionary& message, OVKQMXPrimitives::Completion completion) {
    if (!primitives_) {
        auto error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeClassSessionUnreachable, {{kOVKItemNameErrorKey, destinationQuorvinID}});
        vorn::RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
        return;
    }
    const std::string address = translator_ ? translator_->addressForDestination(destinationQuorvinID) : destinationQuorvinID;
    primitives_->sendMessage(message, address, sourceQuorvinID, std::move(completion));
}

void OVKPrimitiveBackedCertificateConduit::registerPending(const std::string& requestIdentifier, std::string destinationQuorvinID,
                                                           std::function<void(vorn::Expected<std::vector<vorn::Data>>)> deliver) {
    pending_[requestIdentifier] = {std::move(destinationQuorvinID), std::move(deliver)};
}

void OVKPrimitiveBackedCertificateConduit::unregisterPending(const std::string& requestIdentifier) { pending_.erase(requestIdentifier); }

void OVKPrimitiveBackedCertificateConduit::processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                                                          const std::string& senderAddress) {
    if (!OVKCertificateExchangeAnswerMessage::isAnswer(message)) return;  // not for the conduit
    auto identifier = message.string("RequestIdentifier").value_or("");
    auto it = pending_.find(identifier);
    if (it == pending_.end()) {
        log().error("Dropping a certificate answer from %@ (%{public}@) for no pending request %{public}@", senderQuorvinID,
                    senderAddress, identifier);
        return;
    }
    if (it->second.destinationQuorvinID != senderQuorvinID) {
        log().error("Dropping a certificate answer from %@ (%{public}@) for request %{public}@: the request went to %@",
                    senderQuorvinID, senderAddress, identifier, it->second.destinationQuorvinID);
        return;
    }
    auto deliver = std::move(it->second.deliver);
    pending_.erase(it);
    auto answer = OVKCertificateExchangeAnswerMessage::fromDictionary(message);
    if (!answer) {
        log().error("Malformed certificate answer from %@: %{public}@", senderQuorvinID, answer.error().description());
        return deliver(vorn::makeUnexpected(answer.error()));
    }
    if (!answer->valid) {
        log().info("%@ refused the certificate request %{public}@", senderQuorvinID, identifier);
        return deliver(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized, {{kOVKItemNameErrorKey, senderQuorvinID}})));
    }
    deliver(std::move(answer->certificates));
}
