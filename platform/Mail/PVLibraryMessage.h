// A message row of the mail library: identity, mailbox, the account it is from,
// envelope, size and flags. A value; the body lives in a file under the mail
// directory (MailLibrary::bodyData).
#pragma once

#include "Foundation/Date.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Flag bits of a message (64-bit, as the library stores them).
namespace MessageFlags {
inline constexpr std::uint64_t Read = 1ull << 0;
inline constexpr std::uint64_t IsDeleted = 1ull << 1;  // MessageIsDeleted
inline constexpr std::uint64_t Answered = 1ull << 2;
inline constexpr std::uint64_t Flagged = 1ull << 4;
inline constexpr int AttachmentCountShift = 10;         // 6-bit field, bits 10 to 15
inline constexpr std::uint64_t AttachmentCountMask = 0x3Full << AttachmentCountShift;
inline constexpr std::uint64_t IsBeingDelivered = 1ull << 37;  // MessageIsBeingDelivered
inline constexpr std::uint64_t QueuedForDelivery = 1ull << 38; // MessageQueuedForDelivery
}  // namespace MessageFlags

class PVLibraryMessage {
public:
    std::int64_t libraryID = 0;     // 0: not (yet) in the library
    std::int64_t mailboxID = 0;
    std::string accountIdentifier;  // may name an account that no longer exists
    std::string messageIDHeader;    // "<...@...>"
    std::int64_t conversationID = 0;
    std::string subject;
    std::string sender;
    std::vector<std::string> recipients;
    Date dateReceived;
    std::uint64_t size = 0;
    std::uint64_t flags = 0;
    std::string parcelinkDeliveryStateHeader;  // the message's own header value, if any
    bool hasPlaceholderRepresentation = false;

    bool hasFlag(std::uint64_t f) const { return (flags & f) != 0; }
    // The library's hash of the Message-ID header (conversation ids of single messages).
    std::int64_t messageIDHash() const;
    // Subject and addresses are private: the description shows only identity and size.
    std::string description() const;

    friend bool operator==(const PVLibraryMessage&, const PVLibraryMessage&) = default;
};

}  // namespace vorn
