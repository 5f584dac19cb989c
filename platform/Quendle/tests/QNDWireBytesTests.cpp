// The bytes peers see: a reference request, its result, a session notification
// and the frames that carry them over KIP and over the stream (TLS) transport.
// Speed work on the encoders must leave every byte as it is; a change here is a
// change of the wire format that deployed peers would have to follow.
#include "KIP/KIPMessageCodec.h"
#include "Quendle/QNDArchiving.h"
#include "Quendle/QNDMessage.h"
#include "TaskTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace qndtest;

namespace {

// FNV-1a over the bytes, with their count: enough to notice any change.
std::string fingerprint(const vorn::Data& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
    return text;
}

vorn::Data kipFrame(const vorn::Data& message) {
    vorn::Dictionary arguments;
    arguments.set("m", message);
    vorn::Dictionary envelope;
    envelope.set("k", "msg");
    envelope.set("op", "QNDMessage");
    envelope.set("args", std::move(arguments));
    return *vorn::KIPMessageCodec::encode(envelope);
}

vorn::Data streamFrame(const vorn::Data& message) {
    const auto n = static_cast<std::uint32_t>(message.size());
    vorn::Data frame{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

// The reference messages, by name: a request, its result and a notification.
std::vector<std::pair<const char*, vorn::Data>> referenceMessages() {
    QNDMessage result = QNDMessage::withType(QNDMessage::Type::Result, 41);
    result.payload = *qnd_archivedDataWithRootObject(EchoResultObject("pong from the student: \xc3\xa9t\xc3\xa9"));
    QNDMessage notice = QNDMessage::withType(QNDMessage::Type::SessionNotification);
    notice.name = "com.quorvin.pupild.configuration.didchange";
    notice.userInfo = vorn::Dictionary{{"count", std::int64_t(3)}, {"flag", true}, {"ratio", 0.25}};
    return {
        {"request", QNDMessage::request(41, *qnd_archivedDataWithRootObject(EchoRequest("ping from the instructor"))).encode()},
        {"result", result.encode()},
        {"notification", notice.encode()},
    };
}

TEST(QNDWireBytes, ReferenceMessagesAndFramesKeepTheirBytes) {
    // message, its KIP frame, its stream frame
    const std::vector<std::array<std::string, 3>> expected = {
        {"243:0a8ae4a0f6efdf6f", "345:6d463ba1d237914d", "247:d51b28d20f2a95e8"},
        {"277:6a4b844876157ea1", "380:d3ce61376311ed33", "281:1aa2d000b86415c3"},
        {"167:a594aed3f9410818", "260:ff0294534a70acc3", "171:79f54818c507b31f"},
    };
    auto messages = referenceMessages();
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(messages[i].first);
        const vorn::Data& message = messages[i].second;
        EXPECT_EQ(fingerprint(message), expected[i][0]);
        EXPECT_EQ(fingerprint(kipFrame(message)), expected[i][1]);
        EXPECT_EQ(fingerprint(streamFrame(message)), expected[i][2]);
        // And the receiving side still reads what it reads today.
        auto decoded = QNDMessage::decode(message);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->encode(), message);
    }
}

// A result with a large archive (a screen frame's size class) is sent in
// pieces, the archive apart from the rest: joined, the pieces are the bytes of
// the whole message, and those keep theirs. Small payloads stay in one piece.
TEST(QNDWireBytes, LargeResultSentInPiecesKeepsItsBytes) {
    std::string text(200000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 997) text[i] = static_cast<char>('a' + i % 26);
    QNDMessage result = QNDMessage::withType(QNDMessage::Type::Result, 42);
    result.payload = *qnd_archivedDataWithRootObject(EchoResultObject(text));
    const vorn::Data whole = result.encode();
    EXPECT_EQ(fingerprint(whole), "200285:c24b73627b0dd182");
    EXPECT_EQ(fingerprint(streamFrame(whole)), "200289:8f4253c00cec2616");
    QNDMessagePieces pieces = QNDMessage(result).encodeInPieces();
    EXPECT_EQ(pieces.payload, *result.payload);
    EXPECT_EQ(pieces.around.size(), whole.size() - result.payload->size());
    EXPECT_EQ(std::move(pieces).joined(), whole);

    for (auto& [name, message] : referenceMessages()) {
        SCOPED_TRACE(name);
        QNDMessagePieces one = QNDMessage(*QNDMessage::decode(message)).encodeInPieces();
        EXPECT_TRUE(one.payload.empty());
        EXPECT_EQ(one.around, message);
    }
}

}  // namespace
