#include "OrvelleKit/OVKCertificateExchangeMessage.h"

#include "OrvelleKit/OVKError.h"

namespace {

constexpr std::size_t kMaximumIdentifierLength = 100;

vorn::Expected<std::string> requiredText(const vorn::Dictionary& message, const char* key) {
    auto text = message.string(key);
    if (!text || text->empty() || text->size() > kMaximumIdentifierLength) return vorn::makeUnexpected(OVKInvalidParameterError(key));
    return *text;
}

vorn::Expected<std::int64_t> role(const vorn::Dictionary& message, const char* key) {
    const vorn::Value* value = message.find(key);
    if (!value || !value->asInteger()) return vorn::makeUnexpected(OVKInvalidParameterError(key));
    return *value->asInteger();
}

}  // namespace

bool OVKCertificateExchangeRequestMessage::isRequest(const vorn::Dictionary& message) {
    return message.string("Type") == OVKCertificateExchangeRequestType;
}

vorn::Expected<OVKCertificateExchangeRequestMessage> OVKCertificateExchangeRequestMessage::fromDictionary(
    const vorn::Dictionary& message) {
    if (!isRequest(message)) return vorn::makeUnexpected(OVKInvalidParameterError("Type"));
    OVKCertificateExchangeRequestMessage request;
    auto identifier = requiredText(message, "RequestIdentifier");
    if (!identifier) return vorn::makeUnexpected(identifier.error());
    request.requestIdentifier = *identifier;
    auto group = message.string("ControlGroupIdentifier");
    auto parsed = group ? RKMControlGroupIdentifier::initWithString(*group) : std::nullopt;
    if (!parsed) return vorn::makeUnexpected(OVKInvalidParameterError("ControlGroupIdentifier"));
    request.controlGroupIdentifier = *parsed;
    auto source = role(message, "SourceRole");
    if (!source) return vorn::makeUnexpected(source.error());
    request.sourceRole = *source;
    auto destination = role(message, "DestinationRole");
    if (!destination) return vorn::makeUnexpected(destination.error());
    request.destinationRole = *destination;
    auto device = message.string("DestinationDeviceIdentifier");
    if (!device || device->size() > kMaximumIdentifierLength)
        return vorn::makeUnexpected(OVKInvalidParameterError("DestinationDeviceIdentifier"));
    request.destinationDeviceIdentifier = *device;
    if (const vorn::Value* certificate = message.find("RequesterCertificate")) {
        if (!certificate->asData()) return vorn::makeUnexpected(OVKInvalidParameterError("RequesterCertificate"));
        request.requesterCertificate = *certificate->asData();
    }
    return request;
}

vorn::Dictionary OVKCertificateExchangeRequestMessage::dictionaryValue() const {
    vorn::Dictionary message{{"Type", OVKCertificateExchangeRequestType},
                             {"RequestIdentifier", requestIdentifier},
                             {"ControlGroupIdentifier", controlGroupIdentifier.stringValue()},
                             {"SourceRole", sourceRole},
                             {"DestinationRole", destinationRole},
                             {"DestinationDeviceIdentifier", destinationDeviceIdentifier}};
    if (requesterCertificate) message.set("RequesterCertificate", *requesterCertificate);
    return message;
}

bool OVKCertificateExchangeAnswerMessage::isAnswer(const vorn::Dictionary& message) {
    return message.string("Type") == OVKCertificateExchangeAnswerType;
}

vorn::Expected<OVKCertificateExchangeAnswerMessage> OVKCertificateExchangeAnswerMessage::fromDictionary(
    const vorn::Dictionary& message) {
    if (!isAnswer(message)) return vorn::makeUnexpected(OVKInvalidParameterError("Type"));
    OVKCertificateExchangeAnswerMessage answer;
    auto identifier = requiredText(message, "RequestIdentifier");
    if (!identifier) return vorn::makeUnexpected(identifier.error());
    answer.requestIdentifier = *identifier;
    const vorn::Value* valid = message.find("Valid");
    if (!valid || !valid->asBool()) return vorn::makeUnexpected(OVKInvalidParameterError("Valid"));
    answer.valid = *valid->asBool();
    const vorn::Array* certificates = message.array("Certificates");
    if (!certificates) return vorn::makeUnexpected(OVKInvalidParameterError("Certificates"));
    for (const auto& item : *certificates) {
        if (!item.asData()) return vorn::makeUnexpected(OVKInvalidParameterError("Certificates"));
        answer.certificates.push_back(*item.asData());
    }
    return answer;
}

vorn::Dictionary OVKCertificateExchangeAnswerMessage::dictionaryValue() const {
    vorn::Array list;
    for (const auto& data : certificates) list.emplace_back(data);
    return {{"Type", OVKCertificateExchangeAnswerType},
            {"RequestIdentifier", requestIdentifier},
            {"Valid", valid},
            {"Certificates", std::move(list)}};
}
