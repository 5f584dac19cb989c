// The KIP wire format: each message is a 4-byte big-endian length followed by
// that many bytes of a binary property list whose top level is a dictionary.
// The decoder takes bytes as they arrive and hands out whole messages.
//
//   KIPMessageCodec codec;                       // 4 MiB cap
//   auto frame = KIPMessageCodec::encode(message, codec.maxMessageBytes());
//   codec.append(bytesFromSocket);
//   while (auto next = codec.next()) {           // Expected<optional<Dictionary>>
//       if (!next->has_value()) break;          // needs more bytes
//       handle(**next);
//   }                                            // an error: close the connection
//
// After an error the decoder stays failed: the stream has lost its framing.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorn {

inline constexpr std::size_t kKIPDefaultMaxMessageBytes = 4u << 20;

class KIPMessageCodec {
public:
    explicit KIPMessageCodec(std::size_t maxMessageBytes = kKIPDefaultMaxMessageBytes)
        : maxMessageBytes_(maxMessageBytes) {}

    std::size_t maxMessageBytes() const { return maxMessageBytes_; }

    // The frame (length prefix and body) of a message; kKIPErrorMessageTooLarge
    // when the body would exceed maxBytes.
    static Expected<Data> encode(const Dictionary& message, std::size_t maxBytes = kKIPDefaultMaxMessageBytes);

    void append(std::span<const std::uint8_t> bytes);
    // The next whole message, std::nullopt when more bytes are needed, or an
    // error (kKIPErrorMessageTooLarge, kKIPErrorMalformedMessage).
    Expected<std::optional<Dictionary>> next();
    // The same, read in place (no tree of values): the view borrows the
    // buffer and is valid until the next append().
    Expected<std::optional<BinaryPropertyListView>> nextView();
    // Bytes received but not yet handed out; a stream that ends with some is truncated.
    std::size_t bufferedBytes() const { return buffer_.size() - consumed_; }
    bool hasFailed() const { return failed_.has_value(); }

private:
    std::size_t maxMessageBytes_;
    Data buffer_;
    std::size_t consumed_ = 0;
    std::optional<Error> failed_;
};

}  // namespace vorn
