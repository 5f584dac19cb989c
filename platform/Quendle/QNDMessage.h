// One message of the task-session protocol, as it crosses a transport: a binary
// property list dictionary with a "type" and the fields of that type. Requests
// and results travel inside as keyed archives (payload); errors as their
// dictionary form.
//
//   QNDMessage m = QNDMessage::request(7, archive);
//   transport->sendMessage(m.encode());
//   transport->sendMessagePieces(std::move(result).encodeInPieces());  // a frame's archive not copied
//   auto decoded = QNDMessage::decode(bytes);     // Expected: Quendle error 6 when malformed
//   auto inPlace = QNDMessage::decodeInPlace(bytes);  // payloadInPlace points into bytes
//
// Decoding checks the type and every field's type and range; it never trusts
// the peer.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "Quendle/QNDMessagePieces.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QNDMessage {
public:
    enum class Type {
        Hello,                  // client -> server: first message; sessionUUID + token to reconnect
        Welcome,                // server -> client: the session's UUID, token and the server's user info
        ServerUserInfo,         // server -> client: the server's user info changed
        Request,                // client -> server: id, payload
        Cancel,                 // client -> server: id
        Result,                 // server -> client: id, payload (absent: no result object)
        Failure,                // server -> client: id, error
        Progress,               // server -> client: id, total, completed
        OperationNotification,  // both ways: id, name, userInfo
        SessionNotification,    // server -> client: name, userInfo
        Invalidate,             // both ways: the session ends for good (error)
    };

    Type type = Type::Hello;
    std::int64_t identifier = 0;  // request id, > 0
    std::string sessionUUID;
    std::string token;
    std::string name;
    vorn::Dictionary userInfo;
    std::optional<vorn::Data> payload;
    // Set by decodeInPlace instead of payload: where the payload lies in the
    // bytes decoded, valid while they are.
    std::optional<std::span<const std::uint8_t>> payloadInPlace;
    std::optional<vorn::Error> error;
    std::int64_t totalUnitCount = 0;
    std::int64_t completedUnitCount = 0;

    static QNDMessage hello(std::string sessionUUID, std::string token, vorn::Dictionary userInfo);
    static QNDMessage welcome(std::string sessionUUID, std::string token, vorn::Dictionary userInfo);
    static QNDMessage request(std::int64_t identifier, vorn::Data payload);
    static QNDMessage withType(Type type, std::int64_t identifier = 0);

    vorn::Data encode() const&;
    vorn::Data encode() &&;  // moves the payload out instead of copying it
    // As encode() &&, with a large payload (QNDMessagePieces::kPayloadApartFrom
    // and more) kept in its own buffer instead of being copied into the message:
    // joined, the pieces are the bytes encode() gives.
    QNDMessagePieces encodeInPieces() &&;
    static vorn::Expected<QNDMessage> decode(std::span<const std::uint8_t> bytes);
    // As decode, but the payload (a screen frame is megabytes) is not copied
    // out: for receivers that unarchive it while they hold the bytes.
    static vorn::Expected<QNDMessage> decodeInPlace(std::span<const std::uint8_t> bytes);

private:
    static vorn::Expected<QNDMessage> decodeMessage(std::span<const std::uint8_t> bytes, bool inPlace);
};

const char* toString(QNDMessage::Type type);
