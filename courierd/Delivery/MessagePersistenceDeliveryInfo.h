// The delivery queue's additions to the mail library's message persistence:
// the per-message delivery record and Parcelink delivery state, kept in the
// message's metadata, and the small queue helpers on lists that the run uses.
#pragma once

#include "Mail/MailLibrary.h"
#include "MessageDeliveryInfo.h"

#include <optional>
#include <vector>

inline constexpr const char* kDeliveryInfoMetadataKey = "courierd.deliveryInfo";
inline constexpr const char* kParcelinkDeliveryStateMetadataKey = "courierd.parcelinkDeliveryState";

class MessagePersistenceDeliveryInfo {
public:
    // A missing message gives a new record; otherwise the stored one, or nullopt
    // when there is none or it is not a JSON object.
    static std::optional<MessageDeliveryInfo> deliveryInfoForMessage(vorn::MailLibrary& library,
                                                                     const std::optional<vorn::PVLibraryMessage>& message);
    static void setDeliveryInfo(vorn::MailLibrary& library, const MessageDeliveryInfo& info,
                                const std::optional<vorn::PVLibraryMessage>& message);
    // 1 to 8, else 0.
    static std::int64_t parcelinkDeliveryStateForMessage(vorn::MailLibrary& library,
                                                         const std::optional<vorn::PVLibraryMessage>& message);
    static void setParcelinkDeliveryState(vorn::MailLibrary& library, std::int64_t state,
                                          const std::optional<vorn::PVLibraryMessage>& message);
    // The state the message's own header gives: 1 to 8, else 0.
    static std::int64_t parcelinkDeliveryState(const vorn::PVLibraryMessage& message);
};

// Removes and returns the last element; nullopt for an empty list.
template <class T>
std::optional<T> pv_popElement(std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    T last = std::move(list.back());
    list.pop_back();
    return last;
}

template <class T>
bool pv_isEmpty(const std::vector<T>& list) {
    return list.empty();
}
