// A message to send, in up to two buffers: its bytes are around[0, at), then
// payload, then around[at, end). A large payload (a screen frame's archive)
// is then sent from the buffer it was encoded into instead of being copied
// into the message first; the peer reads the same bytes either way.
//
//   QNDMessagePieces pieces = std::move(message).encodeInPieces();
//   transport->sendMessagePieces(std::move(pieces));   // joined where a transport cannot send pieces
//
// A message of one buffer converts implicitly (at its end, no payload).
#pragma once

#include "Foundation/Value.h"

#include <cstddef>
#include <iterator>
#include <utility>

struct QNDMessagePieces {
    // Payloads from this size on are kept apart by QNDMessage::encodeInPieces.
    static constexpr std::size_t kPayloadApartFrom = 64 * 1024;

    vorn::Data around;
    std::size_t at = 0;  // where payload goes in around
    vorn::Data payload;

    QNDMessagePieces() = default;
    QNDMessagePieces(vorn::Data whole) : around(std::move(whole)), at(around.size()) {}
    QNDMessagePieces(vorn::Data aroundBytes, std::size_t payloadAt, vorn::Data payloadBytes)
        : around(std::move(aroundBytes)), at(payloadAt), payload(std::move(payloadBytes)) {}

    std::size_t size() const { return around.size() + payload.size(); }

    // The message in one buffer (a copy of the payload, when there is one).
    vorn::Data joined() && {
        if (payload.empty()) return std::move(around);
        around.insert(around.begin() + static_cast<std::ptrdiff_t>(at), payload.begin(), payload.end());
        payload = {};
        return std::move(around);
    }
};
