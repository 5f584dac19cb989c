#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

std::optional<RKMControlSessionIdentifier> RKMControlSessionIdentifier::initWithString(std::string_view text) {
    auto at = text.find('@');
    auto group = RKMControlGroupIdentifier::initWithString(text.substr(0, at));
    if (!group) return std::nullopt;
    if (at == std::string_view::npos) return RKMControlSessionIdentifier(*group);
    auto endpoint = OVKRemoteEndpoint::initWithString(text.substr(at + 1));
    if (!endpoint) return std::nullopt;
    return RKMControlSessionIdentifier(*group, *endpoint);
}

std::string RKMControlSessionIdentifier::stringValue() const {
    std::string text = groupIdentifier_.stringValue();
    if (endpoint_) text += "@" + endpoint_->stringValue();
    return text;
}

void RKMControlSessionIdentifier::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeString("stringValue", stringValue());
}

std::shared_ptr<RKMControlSessionIdentifier> RKMControlSessionIdentifier::makeWithCoder(vorn::KeyedUnarchiver& coder) {
    auto text = coder.decodeString("stringValue");
    if (!text) return nullptr;
    auto identifier = initWithString(*text);
    if (!identifier) return nullptr;
    return std::make_shared<RKMControlSessionIdentifier>(*identifier);
}
