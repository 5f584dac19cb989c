#include "OrvelleKit/OVKCertificateExchangeBroadcastHandler.h"

#include "OrvelleKit/OVKCertificateExchangeMessage.h"

#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

}  // namespace

void OVKCertificateExchangeBroadcastHandler::processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                                                            const std::string& senderAddress) {
    if (!OVKCertificateExchangeRequestMessage::isRequest(message)) return;  // not for the exchange
    auto request = OVKCertificateExchangeRequestMessage::fromDictionary(message);
    if (!request) {
        log().error("Dropping a malformed certificate request from %@: %{public}@", senderQuorvinID, request.error().description());
        return;
    }
    auto delegate = delegate_.lock();
    auto result = delegate ? delegate->certificateExchangeHandler(*this, senderQuorvinID, request->sourceRole, request->destinationRole,
                                                                  request->controlGroupIdentifier,
                                                                  request->destinationDeviceIdentifier, request->requesterCertificate)
                           : OVKCertificatesRequestResult::invalidResult();
    auto account = quorvinIDProvider_ ? quorvinIDProvider_->quorvinID() : std::nullopt;
    if (!account || !primitives_) {
        log().error("Not answering the certificate request %{public}@ from %@: this device has no messaging account",
                    request->requestIdentifier, senderQuorvinID);
        return;
    }
    OVKCertificateExchangeAnswerMessage answer{request->requestIdentifier, result.isValid(), result.certificateDatas()};
    log().info("Answering the certificate request %{public}@ from %@ (%{public}@): %{public}@ with %lu certificates",
               request->requestIdentifier, senderQuorvinID, senderAddress, result.isValid() ? "valid" : "invalid",
               std::uint64_t(result.certificateDatas().size()));
    primitives_->sendMessage(answer.dictionaryValue(), senderAddress, *account,
                             [identifier = request->requestIdentifier](std::optional<vorn::Error> error) {
                                 if (error)
                                     log().error("Could not answer the certificate request %{public}@: %{public}@", identifier,
                                                 error->description());
                             });
}
