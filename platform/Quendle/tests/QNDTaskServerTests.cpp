#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDArchiving.h"
#include "Quendle/QNDLoopbackTransport.h"
#include "Quendle/QNDMessage.h"
#include "TaskTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qndtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A client that speaks the protocol by hand, to send what a real client never would.
struct RawPeer : QNDTransportDelegate {
    std::vector<QNDMessage> received;
    std::optional<vorn::Error> closed;
    void transportDidOpen(QNDTransport&) override {}
    void transportDidReceiveMessage(QNDTransport&, QNDMessageBuffer bytes) override {
        auto m = QNDMessage::decode(bytes);
        ASSERT_TRUE(m) << m.error().description();
        received.push_back(*m);
    }
    void transportDidClose(QNDTransport&, const vorn::Error& e) override { closed = e; }
};

struct TaskServerTest : ::testing::Test {
    vorn::TestRunLoop loop;
    std::shared_ptr<RecordingServerDelegate> delegate = std::make_shared<RecordingServerDelegate>();
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    std::shared_ptr<RawPeer> peer = std::make_shared<RawPeer>();
    std::shared_ptr<QNDLoopbackTransport> clientEnd, serverEnd;

    void SetUp() override {
        server->setDelegate(delegate);
        server->setRequestClasses(serverClasses());
        std::tie(clientEnd, serverEnd) = QNDLoopbackTransport::makePair();
        clientEnd->setDelegate(peer);
        clientEnd->open();
        server->connectWithClientTransport(serverEnd);
    }

    void hello() {
        clientEnd->sendMessage(QNDMessage::hello("", "", {}).encode());
        loop.runUntilIdle();
        ASSERT_FALSE(peer->received.empty());
        ASSERT_EQ(peer->received[0].type, QNDMessage::Type::Welcome);
    }

    // Sends one request with the given payload and answers the server's reply.
    QNDMessage request(vorn::Data payload) {
        peer->received.clear();
        clientEnd->sendMessage(QNDMessage::request(1, std::move(payload)).encode());
        loop.runUntilIdle();
        EXPECT_EQ(peer->received.size(), 1u);
        return peer->received.empty() ? QNDMessage{} : peer->received[0];
    }
};

vorn::Data archive(const vorn::Coding& c) { return *vorn::KeyedArchiver::archivedData(c); }

TEST_F(TaskServerTest, BadArchivesAreRefusedWithAnErrorAndTheSessionGoesOn) {
    hello();
    vorn::Data good = archive(EchoRequest("x"));
    vorn::Data truncated(good.begin(), good.begin() + good.size() / 2);
    vorn::Data garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    vorn::Data plainValue = *vorn::KeyedArchiver::archivedDataWithValue(vorn::Value("just text"));
    struct Case {
        const char* name;
        vorn::Data payload;
        std::int64_t code;
    };
    const std::vector<Case> cases = {
        {"truncated", truncated, QNDErrorCodeInvalidParameter},
        {"garbage", garbage, QNDErrorCodeInvalidParameter},
        {"plain value", plainValue, QNDErrorCodeInvalidParameter},
        {"wrong class", archive(StrangerRequest()), QNDErrorCodeNoOperation},
    };
    for (const auto& c : cases) {
        QNDMessage reply = request(c.payload);
        ASSERT_EQ(reply.type, QNDMessage::Type::Failure) << c.name;
        EXPECT_EQ(reply.error->domain, QNDErrorDomain) << c.name;
        EXPECT_EQ(reply.error->code, c.code) << c.name;
    }
    EXPECT_EQ(request(archive(EchoRequest("still here"))).type, QNDMessage::Type::Result);
    EXPECT_EQ(server->connectedClientSessions().size(), 1u);
}

TEST_F(TaskServerTest, OversizedMessageClosesTheConnectionAsMalformed) {
    serverEnd->setMaximumMessageSize(256);
    hello();
    clientEnd->sendMessage(QNDMessage::request(1, archive(EchoRequest(std::string(1000, 'x')))).encode());
    loop.runUntilIdle();
    ASSERT_TRUE(peer->closed);
    EXPECT_THAT(delegate->events, ElementsAre("shouldConnect", "didConnect", "didInterrupt 5", "didDisconnect"));
}

TEST_F(TaskServerTest, MalformedMessageInterruptsTheSession) {
    vorn::LogCapture capture;
    hello();
    clientEnd->sendMessage({'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3});
    loop.runUntilIdle();
    EXPECT_THAT(delegate->events, ElementsAre("shouldConnect", "didConnect", "didInterrupt 6", "didDisconnect"));
    EXPECT_TRUE(capture.containsSubstring("malformed message"));
}

TEST_F(TaskServerTest, TransportThatDoesNotBeginWithHelloNeverBecomesASession) {
    clientEnd->sendMessage(QNDMessage::request(1, archive(EchoRequest("x"))).encode());
    loop.runUntilIdle();
    EXPECT_TRUE(peer->closed);
    EXPECT_THAT(delegate->events, IsEmpty());
    EXPECT_TRUE(server->clientSessions().empty());
}

TEST_F(TaskServerTest, SilentTransportIsDroppedAfterTheHandshakeTimeout) {
    loop.advanceBy(9.9);
    EXPECT_FALSE(peer->closed);
    loop.advanceBy(0.2);
    loop.runUntilIdle();
    EXPECT_TRUE(peer->closed);
}

TEST_F(TaskServerTest, RefusedSessionIsClosedAndStillInvalidated) {
    delegate->refuse = true;
    clientEnd->sendMessage(QNDMessage::hello("", "", {}).encode());
    loop.runUntilIdle();
    EXPECT_TRUE(peer->closed);
    EXPECT_THAT(delegate->events, ElementsAre("shouldConnect", "didInvalidate"));
}

TEST_F(TaskServerTest, ReconnectionNeedsTheSessionsToken) {
    hello();
    std::string uuid = peer->received[0].sessionUUID;
    delegate->disconnectOnInterrupt = true;
    clientEnd->sever();
    loop.runUntilIdle();
    ASSERT_TRUE(server->connectedClientSessions().empty());

    // Right session, wrong token: told the session is gone, no reconnection.
    auto [c2, s2] = QNDLoopbackTransport::makePair();
    auto peer2 = std::make_shared<RawPeer>();
    c2->setDelegate(peer2);
    c2->open();
    server->connectWithClientTransport(s2);
    c2->sendMessage(QNDMessage::hello(uuid, "forged", {}).encode());
    loop.runUntilIdle();
    ASSERT_EQ(peer2->received.size(), 1u);
    EXPECT_EQ(peer2->received[0].type, QNDMessage::Type::Invalidate);
    EXPECT_TRUE(peer2->received[0].error->is(QNDErrorDomain, QNDErrorCodeSessionInvalidated));
    EXPECT_TRUE(server->connectedClientSessions().empty());
    EXPECT_EQ(server->clientSessions().size(), 1u);
}

TEST_F(TaskServerTest, ServerInvalidationEndsEverySessionAndRefusesNewTransports) {
    hello();
    server->invalidate();
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "didInvalidate");
    EXPECT_TRUE(server->clientSessions().empty());
    ASSERT_FALSE(peer->received.empty());
    EXPECT_EQ(peer->received.back().type, QNDMessage::Type::Invalidate);

    auto [c2, s2] = QNDLoopbackTransport::makePair();
    auto peer2 = std::make_shared<RawPeer>();
    c2->setDelegate(peer2);
    c2->open();
    server->connectWithClientTransport(s2);
    loop.runUntilIdle();
    EXPECT_TRUE(peer2->closed);
}

TEST_F(TaskServerTest, NotificationsForADisconnectedSessionWaitForItsReturn) {
    hello();
    std::string uuid = peer->received[0].sessionUUID, token = peer->received[0].token;
    clientEnd->sever();
    loop.runUntilIdle();
    server->postNotification("while-away");

    auto [c2, s2] = QNDLoopbackTransport::makePair();
    auto peer2 = std::make_shared<RawPeer>();
    c2->setDelegate(peer2);
    c2->open();
    server->connectWithClientTransport(s2);
    c2->sendMessage(QNDMessage::hello(uuid, token, {}).encode());
    loop.runUntilIdle();
    ASSERT_EQ(peer2->received.size(), 2u);
    EXPECT_EQ(peer2->received[0].type, QNDMessage::Type::Welcome);
    EXPECT_EQ(peer2->received[1].type, QNDMessage::Type::SessionNotification);
    EXPECT_EQ(peer2->received[1].name, "while-away");
}

TEST(QNDMessageTest, DecodingRefusesWhatIsNotAMessage) {
    auto encode = [](vorn::Dictionary d) { return *vorn::PropertyList::encode(vorn::Value(std::move(d))); };
    const std::vector<std::pair<const char*, vorn::Data>> cases = {
        {"empty", {}},
        {"array", *vorn::PropertyList::encode(vorn::Value(vorn::Array{}))},
        {"no type", encode({{"id", 1}})},
        {"unknown type", encode({{"type", "launch"}})},
        {"request without id", encode({{"type", "request"}, {"payload", vorn::Data{1}}})},
        {"negative id", encode({{"type", "cancel"}, {"id", -4}})},
        {"request without payload", encode({{"type", "request"}, {"id", 1}})},
        {"payload of text", encode({{"type", "request"}, {"id", 1}, {"payload", "x"}})},
        {"failure without error", encode({{"type", "failure"}, {"id", 1}})},
        {"error of text", encode({{"type", "failure"}, {"id", 1}, {"error", "bad"}})},
        {"progress of text", encode({{"type", "progress"}, {"id", 1}, {"total", "x"}, {"completed", 1}})},
        {"nameless notification", encode({{"type", "notify"}})},
        {"user info of text", encode({{"type", "notify"}, {"name", "n"}, {"userInfo", "x"}})},
    };
    for (const auto& [name, bytes] : cases) {
        auto m = QNDMessage::decode(bytes);
        ASSERT_FALSE(m) << name;
        EXPECT_TRUE(m.error().is(QNDErrorDomain, QNDErrorCodeMessageInvalid)) << name;
    }
}

}  // namespace

namespace {

TEST(QNDArchivingTest, RoundTripsRegisteredClassesAndNamesRefusedOnes) {
    auto bytes = qnd_archivedDataWithRootObject(EchoRequest("kept"));
    ASSERT_TRUE(bytes);
    auto back = qnd_unarchivedObjectOfClasses(*bytes, serverClasses());
    ASSERT_TRUE(back) << back.error().description();
    auto echo = std::dynamic_pointer_cast<EchoRequest>(*back);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->text, "kept");
    auto refused = qnd_unarchivedObjectOfClasses(*bytes, resultClasses());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().userInfo.string(vorn::kCoderClassNameErrorKey), "EchoRequest");
}

}  // namespace
