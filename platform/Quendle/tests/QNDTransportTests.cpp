#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDArchiving.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDStreamTransport.h"
#include "TaskTestSupport.h"
#include "TestIdentity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

using namespace qndtest;
using ::testing::IsEmpty;

namespace {

struct RemoteTransportTest : ::testing::Test {
    vorn::TestRunLoop loop;
    TestIdentity ca = makeTestIdentity("Test Class CA");
    TestIdentity student = makeTestIdentity("student", &ca);
    TestIdentity instructor = makeTestIdentity("instructor", &ca);
    TestIdentity stranger = makeTestIdentity("stranger");
    std::shared_ptr<RecordingServerDelegate> delegate = std::make_shared<RecordingServerDelegate>();
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    std::unique_ptr<QNDSocketListener> listener;
    std::vector<std::shared_ptr<QNDRemoteTransport>> accepted;
    std::vector<QNDRemoteTransport::Certificate> judged;  // what the server's trust callback saw

    void SetUp() override {
        server->setDelegate(delegate);
        server->setRequestClasses(serverClasses());
        auto l = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
        ASSERT_TRUE(l) << l.error().description();
        listener = std::move(*l);
    }

    void serve(QNDRemoteTransport::Configuration config) {
        listener->setAcceptHandler([this, config](int fd) {
            auto t = QNDRemoteTransport::makeServer(fd, config);
            ASSERT_TRUE(t) << t.error().description();
            accepted.push_back(*t);
            server->connectWithClientTransport(*t);
        });
    }

    QNDRemoteTransport::TrustEvaluator pinning(const TestIdentity& identity, bool record = false) {
        auto pin = QNDRemoteTransport::certificateFromPEM(identity.certificatePEM)->fingerprint;
        return [this, pin, record](const QNDRemoteTransport::Certificate& c) {
            if (record) judged.push_back(c);
            return c.fingerprint == pin;
        };
    }

    // A client session with `identity`, trusting only the student, connected over loopback and kept
    // until the test ends; null (and a failure) when the transport cannot be made.
    std::shared_ptr<QNDClientSession> connectAs(const TestIdentity& identity, std::shared_ptr<RecordingClientDelegate> cd = {},
                                                bool networkThreads = false) {
        auto client = QNDClientSession::make();
        clients.push_back(client);
        if (cd) client->setDelegate(cd);
        client->setResultClasses(resultClasses());
        auto t = QNDRemoteTransport::connect("127.0.0.1", listener->port(),
                                             {identity.certificatePEM, identity.privateKeyPEM, {}, pinning(student)});
        EXPECT_TRUE(t) << t.error().description();
        if (!t) return nullptr;
        (*t)->setUsesNetworkThreads(networkThreads);
        client->connect(*t);
        return client;
    }

    // Connects a client with `identity`, sends one echo and answers that operation once it ended.
    std::shared_ptr<QNDClientRequestOperation> echoAs(const TestIdentity& identity, std::shared_ptr<RecordingClientDelegate> cd) {
        auto client = connectAs(identity, cd);
        if (!client) return nullptr;
        auto op = client->enqueuedOperationForRequest(std::make_shared<EchoRequest>("hi"));
        EXPECT_TRUE(loop.runUntil([&] { return op->isFinished(); }, 10.0));
        return op;
    }
    std::vector<std::shared_ptr<QNDClientSession>> clients;
};

TEST_F(RemoteTransportTest, PinnedPeerIsServedAndItsCertificateIsReadable) {
    serve({student.certificatePEM, student.privateKeyPEM, {}, pinning(instructor, true)});
    auto op = echoAs(instructor, std::make_shared<RecordingClientDelegate>());
    ASSERT_TRUE(op);
    ASSERT_FALSE(op->error()) << op->error()->description();
    ASSERT_EQ(server->connectedClientSessions().size(), 1u);
    auto remote = std::dynamic_pointer_cast<QNDRemoteTransport>(server->connectedClientSessions()[0]->transport());
    ASSERT_TRUE(remote);  // the class says: a remote peer
    ASSERT_TRUE(remote->peerCertificate());
    EXPECT_EQ(remote->peerCertificate()->commonName, "instructor");
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].der, remote->peerCertificate()->der);
}

// A request and result of several TLS records each (a screen frame's size class).
TEST_F(RemoteTransportTest, LargeRequestAndResultCrossWhole) {
    serve({student.certificatePEM, student.privateKeyPEM, {}, pinning(instructor)});
    auto client = connectAs(instructor);
    ASSERT_TRUE(client);
    std::string text(700000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 997) text[i] = static_cast<char>('a' + i % 26);
    auto op = client->enqueuedOperationForRequest(std::make_shared<EchoRequest>(text));
    ASSERT_TRUE(loop.runUntil([&] { return op->isFinished(); }, 10.0));
    ASSERT_FALSE(op->error()) << op->error()->description();
    auto result = std::dynamic_pointer_cast<EchoResultObject>(op->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, text);
    // The result's message was received into storage of its own and kept: its archive reads back alike.
    ASSERT_TRUE(op->resultArchive());
    auto again = qnd_unarchivedObjectOfClasses(*op->resultArchive(), resultClasses());
    ASSERT_TRUE(again);
    EXPECT_EQ(std::dynamic_pointer_cast<EchoResultObject>(*again)->text, text);
}

// TLS records on network threads at both ends: requests of one session,
// small and of many records, each answered whole and in the order sent.
TEST_F(RemoteTransportTest, RecordsOnNetworkThreadsAnswerEveryRequestWholeAndInOrder) {
    QNDRemoteTransport::Configuration config{student.certificatePEM, student.privateKeyPEM, {}, pinning(instructor)};
    listener->setAcceptHandler([this, config](int fd) {
        auto t = QNDRemoteTransport::makeServer(fd, config);
        ASSERT_TRUE(t) << t.error().description();
        (*t)->setUsesNetworkThreads(true);
        accepted.push_back(*t);
        server->connectWithClientTransport(*t);
    });
    auto client = connectAs(instructor, {}, true);
    ASSERT_TRUE(client);
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<QNDClientRequestOperation>> ops;
    std::vector<int> finished;
    for (int i = 0; i < 40; ++i) {
        texts.push_back(std::string(i % 10 == 9 ? 200000 : 10 + i, char('a' + i % 26)) + std::to_string(i));
        ops.push_back(client->enqueuedOperationForRequest(std::make_shared<EchoRequest>(texts.back())));
        ops.back()->addTarget(client, [&finished, i](QNDOperation&) { finished.push_back(i); }, QNDOperationEventFinished);
    }
    ASSERT_TRUE(loop.runUntil([&] { return finished.size() == ops.size(); }, 20.0));
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ASSERT_FALSE(ops[i]->error()) << ops[i]->error()->description();
        auto result = std::dynamic_pointer_cast<EchoResultObject>(ops[i]->resultObject());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, texts[i]);
        EXPECT_EQ(finished[i], int(i));  // the server answers one session's requests in turn
    }
}

TEST_F(RemoteTransportTest, WorksOverIPv6Loopback) {
    auto l = QNDSocketListener::listenOnTCP("::1", 0);
    if (!l) GTEST_SKIP() << "no IPv6 loopback here: " << l.error().description();
    listener = std::move(*l);
    serve({student.certificatePEM, student.privateKeyPEM, {}, pinning(instructor)});
    auto client = QNDClientSession::make();
    client->setResultClasses(resultClasses());
    auto t = QNDRemoteTransport::connect("::1", listener->port(),
                                         {instructor.certificatePEM, instructor.privateKeyPEM, {}, pinning(student)});
    ASSERT_TRUE(t) << t.error().description();
    client->connect(*t);
    auto op = client->enqueuedOperationForRequest(std::make_shared<EchoRequest>("six"));
    ASSERT_TRUE(loop.runUntil([&] { return op->isFinished(); }, 10.0));
    EXPECT_FALSE(op->error());
}

TEST_F(RemoteTransportTest, UntrustedPeerIsRefusedBeforeAnyRequestIsRead) {
    vorn::LogCapture capture;
    serve({student.certificatePEM, student.privateKeyPEM, {}, pinning(instructor, true)});
    auto cd = std::make_shared<RecordingClientDelegate>();
    auto op = echoAs(stranger, cd);
    ASSERT_TRUE(op);
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(QNDErrorDomain, QNDErrorCodeInterrupted));
    EXPECT_THAT(delegate->events, IsEmpty());  // no session, no request
    EXPECT_TRUE(server->clientSessions().empty());
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].commonName, "stranger");
    EXPECT_TRUE(capture.containsSubstring("refusing peer stranger"));
}

TEST_F(RemoteTransportTest, AnchorsAloneAcceptChainsThatLeadToThemAndRefuseOthers) {
    serve({student.certificatePEM, student.privateKeyPEM, {ca.certificatePEM}, nullptr});
    auto good = echoAs(instructor, std::make_shared<RecordingClientDelegate>());
    ASSERT_TRUE(good);
    EXPECT_FALSE(good->error());
    auto bad = echoAs(stranger, std::make_shared<RecordingClientDelegate>());
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->error());
    EXPECT_EQ(server->clientSessions().size(), 1u);
}

TEST_F(RemoteTransportTest, NoAnchorsAndNoTrustCallbackRefusesEveryPeer) {
    serve({student.certificatePEM, student.privateKeyPEM, {}, nullptr});
    auto op = echoAs(instructor, std::make_shared<RecordingClientDelegate>());
    ASSERT_TRUE(op);
    EXPECT_TRUE(op->error());
    EXPECT_TRUE(server->clientSessions().empty());
}

TEST_F(RemoteTransportTest, IdentityThatDoesNotParseIsAnError) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto t = QNDRemoteTransport::makeServer(fds[0], {"not a certificate", student.privateKeyPEM, {}, nullptr});
    EXPECT_FALSE(t);
    auto mismatched = QNDRemoteTransport::makeServer(fds[1], {student.certificatePEM, instructor.privateKeyPEM, {}, nullptr});
    EXPECT_FALSE(mismatched);
}

TEST(KIPTransportTest, ClientOfAMissingServiceIsInterrupted) {
    vorn::TestRunLoop loop;
    char pattern[] = "/tmp/quendle-kip-XXXXXX";
    std::string root = ::mkdtemp(pattern);
    vorn::VornRoot::setPath(root);
    auto delegate = std::make_shared<RecordingClientDelegate>();
    auto client = QNDClientSession::make();
    client->setDelegate(delegate);
    client->connect(QNDKIPTransport::connectToService("com.quorvin.nobody"));
    auto op = client->enqueuedOperationForRequest(std::make_shared<EchoRequest>("x"));
    EXPECT_TRUE(loop.runUntil([&] { return op->isFinished(); }, 10.0));
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(QNDErrorDomain, QNDErrorCodeInterrupted));
    EXPECT_EQ(client->state(), QNDClientSession::State::Interrupted);
    vorn::VornRoot::setPath({});
    (void)vorn::removeItem(root);
}

// Plain framing over a socket, to reach the frame decoder directly.
class PlainStreamTransport : public QNDStreamTransport {
public:
    explicit PlainStreamTransport(int fd) : QNDStreamTransport(fd) {}
    std::string description() const override { return "<plain>"; }
};

// What a stream transport delivers, and how it ended.
struct FrameSink : QNDTransportDelegate {
    std::optional<vorn::Error> closed;
    std::vector<vorn::Data> messages;
    void transportDidOpen(QNDTransport&) override {}
    void transportDidReceiveMessage(QNDTransport&, QNDMessageBuffer m) override { messages.push_back(std::move(m).takeData()); }
    void transportDidClose(QNDTransport&, const vorn::Error& e) override { closed = e; }
};

// A plain transport reading one end of a socket pair; the test writes the other.
struct PlainReceiver {
    int peer = -1;
    std::shared_ptr<FrameSink> sink = std::make_shared<FrameSink>();
    std::shared_ptr<PlainStreamTransport> receiver;

    explicit PlainReceiver(std::optional<std::size_t> maximumMessageSize = std::nullopt) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        peer = fds[1];
        receiver = std::make_shared<PlainStreamTransport>(fds[0]);
        if (maximumMessageSize) receiver->setMaximumMessageSize(*maximumMessageSize);
        receiver->setDelegate(sink);
        receiver->open();
    }
    ~PlainReceiver() {
        if (peer >= 0) ::close(peer);
    }
};

// A frame larger than one read goes straight into its own buffer: it must still
// come out whole and in order between small ones, however the bytes are cut.
TEST(StreamTransportTest, LargeFrameBetweenSmallOnesArrivesWholeAndInOrder) {
    vorn::TestRunLoop loop;
    PlainReceiver plain;
    ASSERT_GE(plain.peer, 0);
    vorn::Data large(300000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    auto frame = [](const vorn::Data& body) {
        const auto n = static_cast<std::uint32_t>(body.size());
        vorn::Data f{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    vorn::Data stream = frame({'a'});
    for (const vorn::Data& body : {large, vorn::Data{'b', 'c'}, large, vorn::Data{}}) {
        vorn::Data f = frame(body);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Cut at odd places: inside a header, inside the large bodies, at their ends.
    for (std::size_t at = 0, piece = 3; at < stream.size(); at += piece, piece = piece * 5 % 40009 + 1) {
        const std::size_t n = std::min(piece, stream.size() - at);
        ASSERT_EQ(::write(plain.peer, stream.data() + at, n), ssize_t(n));
        loop.runUntil([&] { return false; }, 0.001);
    }
    ASSERT_TRUE(loop.runUntil([&] { return plain.sink->messages.size() == 5; }, 10.0));
    EXPECT_EQ(plain.sink->messages[0], (vorn::Data{'a'}));
    EXPECT_EQ(plain.sink->messages[1], large);
    EXPECT_EQ(plain.sink->messages[2], (vorn::Data{'b', 'c'}));
    EXPECT_EQ(plain.sink->messages[3], large);
    EXPECT_TRUE(plain.sink->messages[4].empty());
    EXPECT_FALSE(plain.sink->closed.has_value());
}

TEST(StreamTransportTest, OversizedFrameClosesTheConnection) {
    vorn::TestRunLoop loop;
    PlainReceiver plain(1024);
    ASSERT_GE(plain.peer, 0);
    // One whole small frame, split across writes, then a header that claims 2 GiB.
    const std::uint8_t first[] = {0, 0, 0, 3, 'a'};
    const std::uint8_t rest[] = {'b', 'c', 0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(::write(plain.peer, first, sizeof first), ssize_t(sizeof first));
    loop.runUntil([&] { return false; }, 0.01);
    ASSERT_EQ(::write(plain.peer, rest, sizeof rest), ssize_t(sizeof rest));
    ASSERT_TRUE(loop.runUntil([&] { return plain.sink->closed.has_value(); }, 10.0));
    EXPECT_TRUE(plain.sink->closed->is(QNDErrorDomain, QNDErrorCodeMessageInvalid));
    ASSERT_EQ(plain.sink->messages.size(), 1u);
    EXPECT_EQ(plain.sink->messages[0], (vorn::Data{'a', 'b', 'c'}));
}

// A large frame cut off by the peer's close (header and body read apart, the
// body into its own buffer): what came whole before it is delivered, then the
// connection is lost; the part of the frame is never handed on.
TEST(StreamTransportTest, TruncatedLargeFrameEndsAsALostConnection) {
    vorn::TestRunLoop loop;
    PlainReceiver plain;
    ASSERT_GE(plain.peer, 0);
    const std::uint8_t whole[] = {0, 0, 0, 1, 'a', 0, 2, 0, 0};  // then a header of 128 KiB
    ASSERT_EQ(::write(plain.peer, whole, sizeof whole), ssize_t(sizeof whole));
    loop.runUntil([&] { return false; }, 0.01);
    const vorn::Data part(100000, 0x5a);
    ASSERT_EQ(::write(plain.peer, part.data(), part.size()), ssize_t(part.size()));
    loop.runUntil([&] { return false; }, 0.01);
    ::close(plain.peer);
    plain.peer = -1;
    ASSERT_TRUE(loop.runUntil([&] { return plain.sink->closed.has_value(); }, 10.0));
    EXPECT_TRUE(plain.sink->closed->is(QNDErrorDomain, QNDErrorCodeConnectionLost));
    ASSERT_EQ(plain.sink->messages.size(), 1u);
    EXPECT_EQ(plain.sink->messages[0], (vorn::Data{'a'}));
}

// Messages sent in pieces (a large payload in its own buffer, written apart
// from what is around it) make the very stream their whole messages make:
// payloads at the start, middle and end, small ones packed, among small
// frames, on the main run loop and on network threads; too large is refused.
TEST(StreamTransportTest, MessagesInPiecesMakeTheStreamOfTheirWholeMessages) {
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "network threads" : "main run loop");
    vorn::TestRunLoop loop;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto sender = std::make_shared<PlainStreamTransport>(fds[0]);
    sender->setUsesNetworkThreads(threads);
    sender->setDelegate(std::make_shared<FrameSink>());
    auto bytes = [](std::size_t n, std::uint8_t seed) {
        vorn::Data d(n);
        for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 509);
        return d;
    };
    const std::vector<QNDMessagePieces> sent = {
        {bytes(30, 1), 12, bytes(200000, 2)},       // in the middle
        {bytes(40, 3), 0, bytes(70000, 4)},         // at the start
        {bytes(25, 5), 25, bytes(65536, 6)},        // at the end
        {bytes(50, 7), 20, bytes(3000, 8)},         // small: packed
        {bytes(70000, 9), 100, bytes(80000, 10)},   // large around it too
        {bytes(9, 11)},                             // one piece
    };
    vorn::Data expected;
    for (int round = 0; round < 2; ++round) {  // before open (waiting), then once open
        if (round == 1) {
            sender->open();
            ASSERT_TRUE(loop.runUntil([&] { return sender->isOpen(); }, 10.0));
        }
        for (const QNDMessagePieces& message : sent) {
            vorn::Data whole = QNDMessagePieces(message).joined();
            const auto n = static_cast<std::uint32_t>(whole.size());
            for (int shift : {24, 16, 8, 0}) expected.push_back(std::uint8_t(n >> shift));
            expected.insert(expected.end(), whole.begin(), whole.end());
            ASSERT_TRUE(sender->sendMessagePieces(message));
        }
    }
    sender->setMaximumMessageSize(100000);
    EXPECT_FALSE(sender->sendMessagePieces({bytes(30, 1), 12, bytes(99990, 2)}));
    vorn::Data stream;
    ASSERT_TRUE(loop.runUntil([&] {
        std::uint8_t chunk[65536];
        for (ssize_t n; (n = ::recv(fds[1], chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) stream.insert(stream.end(), chunk, chunk + n);
        return stream.size() >= expected.size();
    }, 10.0));
    EXPECT_TRUE(stream == expected);
    sender->invalidate();
    ::close(fds[1]);
  }
}

// The network threads carry the socket work: whole messages still come to the
// main thread in the order they were sent, both ways at once, and across
// several transports (spread over different threads) each keeps its own order.
TEST(StreamTransportTest, MessagesKeepTheirOrderBothWaysAndPerTransport) {
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "network threads" : "main run loop");
    vorn::TestRunLoop loop;
    constexpr int kPairs = 3;
    constexpr int kMessages = 300;
    struct Pair {
        std::shared_ptr<PlainStreamTransport> a, b;
        std::shared_ptr<FrameSink> atA = std::make_shared<FrameSink>(), atB = std::make_shared<FrameSink>();
    };
    std::vector<Pair> pairs(kPairs);
    for (auto& p : pairs) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        p.a = std::make_shared<PlainStreamTransport>(fds[0]);
        p.b = std::make_shared<PlainStreamTransport>(fds[1]);
        p.a->setDelegate(p.atA);
        p.b->setDelegate(p.atB);
        p.a->setUsesNetworkThreads(threads);
        p.b->setUsesNetworkThreads(threads);
        p.a->open();
        p.b->open();
    }
    // Sizes from empty to several reads' worth, so frames are cut across reads.
    auto body = [](int pair, int i, char side) {
        const int size = i % 5 == 0 ? 0 : i % 50 == 1 ? 150000 : (i * 7919) % 3001 + 1;
        vorn::Data d(static_cast<std::size_t>(size), std::uint8_t(side + pair));
        if (d.size() >= 4) d[0] = std::uint8_t(i >> 8), d[1] = std::uint8_t(i), d[2] = std::uint8_t(pair), d[3] = std::uint8_t(side);
        return d;
    };
    for (int i = 0; i < kMessages; ++i)
        for (int n = 0; n < kPairs; ++n) {
            ASSERT_TRUE(pairs[n].a->sendMessage(body(n, i, 'a')));
            ASSERT_TRUE(pairs[n].b->sendMessage(body(n, i, 'b')));
        }
    ASSERT_TRUE(loop.runUntil([&] {
        for (auto& p : pairs)
            if (p.atA->messages.size() < kMessages || p.atB->messages.size() < kMessages) return false;
        return true;
    }, 30.0));
    for (int n = 0; n < kPairs; ++n) {
        ASSERT_EQ(pairs[n].atB->messages.size(), std::size_t(kMessages));
        ASSERT_EQ(pairs[n].atA->messages.size(), std::size_t(kMessages));
        for (int i = 0; i < kMessages; ++i) {
            ASSERT_EQ(pairs[n].atB->messages[i], body(n, i, 'a')) << "pair " << n << " message " << i;
            ASSERT_EQ(pairs[n].atA->messages[i], body(n, i, 'b')) << "pair " << n << " message " << i;
        }
        EXPECT_FALSE(pairs[n].atA->closed.has_value());
        EXPECT_FALSE(pairs[n].atB->closed.has_value());
    }
  }
}

// Ends as seen from the main thread: what was sent before an invalidate
// arrives, then the close; a delegate that closes on a message hears nothing
// more; a transport dropped while its peer writes goes quietly, and the peer
// learns the connection is gone.
TEST(StreamTransportTest, ClosesComeAfterTheMessagesAndNothingFollowsThem) {
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "network threads" : "main run loop");
    vorn::TestRunLoop loop;
    auto pair = [threads] {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        auto a = std::make_shared<PlainStreamTransport>(fds[0]), b = std::make_shared<PlainStreamTransport>(fds[1]);
        a->setUsesNetworkThreads(threads);
        b->setUsesNetworkThreads(threads);
        return std::pair{a, b};
    };
    {  // invalidate sends what is queued, then the peer sees the close
        auto [a, b] = pair();
        auto sink = std::make_shared<FrameSink>();
        b->setDelegate(sink);
        a->open();
        b->open();
        ASSERT_TRUE(loop.runUntil([&] { return a->isOpen(); }, 10.0));
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(a->sendMessage(vorn::Data(100, std::uint8_t(i))));
        a->invalidate();
        EXPECT_FALSE(a->sendMessage({1}));
        ASSERT_TRUE(loop.runUntil([&] { return sink->closed.has_value(); }, 10.0));
        ASSERT_EQ(sink->messages.size(), 100u);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(sink->messages[i], vorn::Data(100, std::uint8_t(i)));
        EXPECT_TRUE(sink->closed->is(QNDErrorDomain, QNDErrorCodeConnectionLost));
        EXPECT_FALSE(b->isOpen());
    }
    {  // the delegate invalidates on the third message of a burst
        struct ClosingSink : FrameSink {
            std::shared_ptr<QNDTransport> transport;
            void transportDidReceiveMessage(QNDTransport& t, QNDMessageBuffer m) override {
                FrameSink::transportDidReceiveMessage(t, std::move(m));
                if (messages.size() == 3) transport->invalidate();
            }
        };
        auto [a, b] = pair();
        auto sink = std::make_shared<ClosingSink>();
        sink->transport = b;
        b->setDelegate(sink);
        auto atA = std::make_shared<FrameSink>();
        a->setDelegate(atA);
        a->open();
        b->open();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(a->sendMessage({std::uint8_t(i)}));
        ASSERT_TRUE(loop.runUntil([&] { return atA->closed.has_value(); }, 10.0));
        loop.runUntil([] { return false; }, 0.05);
        EXPECT_EQ(sink->messages.size(), 3u);
        EXPECT_FALSE(sink->closed.has_value());  // its own invalidate is no close to report
        sink->transport.reset();
    }
    {  // dropped while the peer streams large frames
        auto [a, b] = pair();
        auto atA = std::make_shared<FrameSink>();
        a->setDelegate(atA);
        b->setDelegate(std::make_shared<FrameSink>());
        a->open();
        b->open();
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(a->sendMessage(vorn::Data(200000, std::uint8_t(i))));
        loop.runUntil([] { return false; }, 0.01);
        b.reset();
        ASSERT_TRUE(loop.runUntil([&] { return atA->closed.has_value(); }, 10.0));
        // Whichever call meets the vanished peer first (a send gets EPIPE, a receive after
        // the peer closed with bytes unread gets ECONNRESET), the connection is lost.
        EXPECT_TRUE(atA->closed->is(QNDErrorDomain, QNDErrorCodeConnectionLost)) << atA->closed->description();
    }
  }
}

}  // namespace
