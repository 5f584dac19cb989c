#include "MessagePersistenceDeliveryInfo.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::int64_t parseState(const std::string& text) {
    if (text.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str()) return 0;
    return (v >= 1 && v <= 8) ? v : 0;
}

}  // namespace

std::optional<MessageDeliveryInfo> MessagePersistenceDeliveryInfo::deliveryInfoForMessage(
    vorn::MailLibrary& library, const std::optional<vorn::PVLibraryMessage>& message) {
    if (!message) return MessageDeliveryInfo();
    auto text = library.metadata(message->libraryID, kDeliveryInfoMetadataKey);
    if (!text) return std::nullopt;
    return MessageDeliveryInfo::fromJSON(*text);
}

void MessagePersistenceDeliveryInfo::setDeliveryInfo(vorn::MailLibrary& library, const MessageDeliveryInfo& info,
                                                     const std::optional<vorn::PVLibraryMessage>& message) {
    if (!message) return;
    if (auto json = info.encodedAsJSON()) library.setMetadata(message->libraryID, kDeliveryInfoMetadataKey, *json);
}

std::int64_t MessagePersistenceDeliveryInfo::parcelinkDeliveryStateForMessage(
    vorn::MailLibrary& library, const std::optional<vorn::PVLibraryMessage>& message) {
    if (!message) return 0;
    auto text = library.metadata(message->libraryID, kParcelinkDeliveryStateMetadataKey);
    if (!text || !*text) return 0;
    return parseState(**text);
}

void MessagePersistenceDeliveryInfo::setParcelinkDeliveryState(vorn::MailLibrary& library, std::int64_t state,
                                                               const std::optional<vorn::PVLibraryMessage>& message) {
    if (!message) return;
    if (state == 0) {
        library.setMetadata(message->libraryID, kParcelinkDeliveryStateMetadataKey, std::nullopt);
        return;
    }
    library.setMetadata(message->libraryID, kParcelinkDeliveryStateMetadataKey, std::to_string(state));
}

std::int64_t MessagePersistenceDeliveryInfo::parcelinkDeliveryState(const vorn::PVLibraryMessage& message) {
    return parseState(message.parcelinkDeliveryStateHeader);
}
