#include "Foundation/TestRunLoop.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPEntitlements.h"
#include "KIP/KIPError.h"
#include "KIP/KIPListener.h"
#include "KIP/KIPMessageCodec.h"
#include "KIP/KIPSocket.h"
#include "KIPTestSupport.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <climits>

namespace vorn {
namespace {

constexpr const char* kService = "com.quorvin.test.kip";

class Gate : public KIPListenerDelegate {
public:
    std::function<bool(const std::shared_ptr<KIPConnection>&)> decide;
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        return decide && decide(c);
    }
};

std::string selfExecutable() {
    char buffer[PATH_MAX];
    return ::realpath("/proc/self/exe", buffer) ? buffer : "";
}

struct KIPConnectionTest : ::testing::Test {
    TestRunLoop loop;
    test::TemporaryRoot root;
    LogCapture logs;
    std::shared_ptr<KIPExportedObject> exported = KIPExportedObject::make();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<KIPListener> listener;
    std::vector<KIPReply> heldReplies;
    std::vector<std::shared_ptr<KIPConnection>> served;

    void SetUp() override {
        exported->handle("echo", [](const Dictionary& args, KIPReply reply) { reply(args); });
        exported->handle("fail", [](const Dictionary&, KIPReply reply) { reply(makeUnexpected(Error("LYErrorDomain", 6))); });
        exported->handle("drop", [](const Dictionary&, KIPReply) {});
        exported->handle("hang", [this](const Dictionary&, KIPReply reply) { heldReplies.push_back(reply); });
        gate->decide = [this](const std::shared_ptr<KIPConnection>& c) {
            c->setExportedObject(exported);
            c->resume();
            served.push_back(c);
            return true;
        };
        listener = KIPListener::make(kService);
        listener->setDelegate(gate);
        ASSERT_FALSE(listener->resume().has_value());
    }

    std::shared_ptr<KIPConnection> connect(std::uint64_t options = 0) {
        auto c = KIPConnection::make(kService, options);
        c->resume();
        return c;
    }

    Expected<Dictionary> callAndWait(const std::shared_ptr<KIPConnection>& c, const std::string& op, Dictionary args = {}) {
        std::optional<Expected<Dictionary>> result;
        c->call(op, std::move(args), [&](Expected<Dictionary> r) { result = std::move(r); });
        loop.runUntil([&] { return result.has_value(); }, 5.0);
        if (!result) return makeUnexpected(Error("test", -1, {{"reason", "no reply within 5 s"}}));
        return *result;
    }
};

TEST_F(KIPConnectionTest, CallsAreAnsweredAndFailuresArriveAsErrors) {
    auto client = connect();
    struct Case {
        const char* operation;
        std::optional<Error> error;
    };
    const Case cases[] = {
        {"echo", std::nullopt},
        {"fail", Error("LYErrorDomain", 6)},
        {"missing", Error(kKIPErrorDomain, kKIPErrorUnknownOperation)},
        {"drop", Error(kKIPErrorDomain, kKIPErrorNoReply)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        Dictionary args{{"text", "hi"}, {"n", 3}, {"nested", Dictionary{{"blob", Data{1, 2, 3}}}}};
        auto reply = callAndWait(client, c.operation, args);
        if (!c.error) {
            ASSERT_TRUE(reply.has_value()) << reply.error().description();
            EXPECT_EQ(*reply, args);
        } else {
            ASSERT_FALSE(reply.has_value());
            EXPECT_EQ(reply.error().domain, c.error->domain);
            EXPECT_EQ(reply.error().code, c.error->code);
        }
    }
}

TEST_F(KIPConnectionTest, OneWayMessagesFlowBothWaysAndNameTheirConnection) {
    std::vector<std::string> serverHeard;
    pid_t senderPid = 0;
    exported->handleMessage("doorveyCheckedIn", [&](const Dictionary& args) {
        serverHeard.push_back(args.string("who").value_or(""));
        if (auto c = KIPConnection::current()) {
            senderPid = c->processIdentifier();
            c->send("checkedInWithLobbyD");
        }
    });
    auto clientSide = KIPExportedObject::make();
    bool checkedIn = false;
    clientSide->handleMessage("checkedInWithLobbyD", [&](const Dictionary&) { checkedIn = true; });
    auto client = KIPConnection::make(kService);
    client->setExportedObject(clientSide);
    client->resume();
    client->remoteObjectProxy().send("doorveyCheckedIn", {{"who", "login window"}});
    loop.runUntil([&] { return checkedIn; }, 5.0);
    EXPECT_TRUE(checkedIn);
    EXPECT_EQ(serverHeard, std::vector<std::string>{"login window"});
    EXPECT_EQ(senderPid, ::getpid());
}

// A message handled in place gets the data of its arguments where they lie;
// on a connection with a queue of its own it runs later, from bytes of its own.
TEST_F(KIPConnectionTest, DataMessagesAreReadInPlaceAndOnAQueueFromTheirOwnBytes) {
    std::vector<Data> heard;
    int withoutArguments = 0;
    exported->handleMessageInPlace("frame", [&](const std::optional<BinaryPropertyListView::Object>& args) {
        auto field = args ? args->find("m") : std::nullopt;
        if (auto bytes = field ? field->data() : std::nullopt) heard.emplace_back(bytes->begin(), bytes->end());
        else ++withoutArguments;
    });
    auto client = connect();
    std::vector<Data> sent;
    for (std::size_t size : {0u, 100u, 70000u, 300000u}) {
        Data d(size);
        for (std::size_t i = 0; i < size; ++i) d[i] = std::uint8_t(i * 13 + size);
        sent.push_back(d);
        client->sendWithData("frame", "m", std::move(d));
    }
    client->send("frame", {{"other", 1}});
    client->send("frame");
    loop.runUntil([&] { return withoutArguments == 2; }, 5.0);
    EXPECT_EQ(heard, sent);
    EXPECT_EQ(withoutArguments, 2);

    auto serverQueue = DispatchQueue::makeSerial("com.quorvin.test.kip.inplace");
    std::atomic<int> onQueue{0};
    std::mutex mutex;
    std::vector<Data> queued;
    auto queuedExport = KIPExportedObject::make();
    queuedExport->handleMessageInPlace("frame", [&](const std::optional<BinaryPropertyListView::Object>& args) {
        auto bytes = args ? args->find("m")->data() : std::nullopt;
        std::lock_guard lock(mutex);
        if (bytes) queued.emplace_back(bytes->begin(), bytes->end());
        if (serverQueue->isCurrent()) ++onQueue;
    });
    auto onQueueGate = std::make_shared<Gate>();
    onQueueGate->decide = [&](const std::shared_ptr<KIPConnection>& c) {
        c->setExportedObject(queuedExport);
        c->resume();
        return true;
    };
    KIPConfiguration serverSide;
    serverSide.queue = serverQueue;
    auto queuedListener = KIPListener::make("com.quorvin.test.inplace", serverSide);
    queuedListener->setDelegate(onQueueGate);
    ASSERT_FALSE(queuedListener->resume().has_value());
    auto queuedClient = KIPConnection::make("com.quorvin.test.inplace");
    queuedClient->resume();
    for (const Data& d : sent) queuedClient->sendWithData("frame", "m", d);
    loop.runUntil([&] { return onQueue.load() == int(sent.size()); }, 5.0);
    serverQueue->drain();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(queued, sent);
    }
    EXPECT_EQ(onQueue.load(), int(sent.size()));
    queuedClient->invalidate();
    loop.runUntilIdle();
    serverQueue->drain();
}

TEST_F(KIPConnectionTest, TheGateSeesPeerIdentityAndThePrivilegedOption) {
    struct Case {
        std::uint64_t options;
        bool privileged;
    };
    for (const Case c : {Case{0, false}, Case{kKIPConnectionPrivileged, true}}) {
        std::optional<bool> sawPrivileged;
        pid_t sawPid = 0;
        uid_t sawUid = 0;
        gate->decide = [&](const std::shared_ptr<KIPConnection>& conn) {
            sawPrivileged = conn->isPrivileged();
            sawPid = conn->processIdentifier();
            sawUid = conn->userIdentifier();
            conn->setExportedObject(exported);
            conn->resume();
            return true;
        };
        auto client = connect(c.options);
        ASSERT_TRUE(callAndWait(client, "echo").has_value());
        EXPECT_EQ(sawPrivileged, c.privileged);
        EXPECT_EQ(sawPid, ::getpid());
        EXPECT_EQ(sawUid, ::getuid());
        EXPECT_EQ(client->processIdentifier(), ::getpid());  // the client sees the service's process too
    }
}

TEST_F(KIPConnectionTest, ARefusedOrUngatedClientIsInvalidatedAndItsCallsFail) {
    for (bool withDelegate : {true, false}) {
        SCOPED_TRACE(withDelegate ? "delegate refuses" : "no delegate");
        if (withDelegate) {
            gate->decide = [](const std::shared_ptr<KIPConnection>&) { return false; };
        } else {
            listener->setDelegate({});
        }
        auto client = KIPConnection::make(kService);
        int invalidations = 0;
        client->setInvalidationHandler([&] { ++invalidations; });
        client->resume();
        auto reply = callAndWait(client, "echo");
        ASSERT_FALSE(reply.has_value());
        EXPECT_TRUE(reply.error().is(kKIPErrorDomain, kKIPErrorConnectionInvalid)) << reply.error().description();
        loop.runUntilIdle();
        EXPECT_EQ(invalidations, 1);
        EXPECT_TRUE(client->isInvalidated());
        EXPECT_EQ(listener->connectionCount(), 0u);
        // Later calls fail at once, without a hang.
        EXPECT_TRUE(callAndWait(client, "echo").error().is(kKIPErrorDomain, kKIPErrorConnectionInvalid));
    }
}

TEST_F(KIPConnectionTest, CallsMadeBeforeResumeWaitAndAnInvalidatedOneFailsThem) {
    auto early = KIPConnection::make(kService);
    std::optional<Expected<Dictionary>> reply;
    early->call("echo", {{"n", 5}}, [&](Expected<Dictionary> r) { reply = std::move(r); });
    loop.runUntilIdle();
    EXPECT_FALSE(reply.has_value());
    early->resume();
    loop.runUntil([&] { return reply.has_value(); }, 5.0);
    ASSERT_TRUE(reply.has_value() && reply->has_value());
    EXPECT_EQ((*reply)->integer("n"), 5);

    auto abandoned = KIPConnection::make(kService);
    std::optional<Expected<Dictionary>> failed;
    abandoned->call("echo", {}, [&](Expected<Dictionary> r) { failed = std::move(r); });
    abandoned->invalidate();
    loop.runUntilIdle();
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->error().is(kKIPErrorDomain, kKIPErrorConnectionInvalid));
}

TEST_F(KIPConnectionTest, AMissingServiceInvalidatesTheClient) {
    auto client = KIPConnection::make("com.quorvin.nobody");
    bool invalidated = false;
    client->setInvalidationHandler([&] { invalidated = true; });
    client->resume();
    auto reply = callAndWait(client, "echo");
    ASSERT_FALSE(reply.has_value());
    EXPECT_TRUE(reply.error().is(kKIPErrorDomain, kKIPErrorConnectionInvalid));
    loop.runUntilIdle();
    EXPECT_TRUE(invalidated);
}

TEST_F(KIPConnectionTest, APeerGoneMidCallFailsPendingCallsAtOnceAndTheClientReconnects) {
    auto client = KIPConnection::make(kService);
    int interruptions = 0;
    client->setInterruptionHandler([&] { ++interruptions; });
    client->resume();
    std::vector<Expected<Dictionary>> replies;
    client->call("hang", {}, [&](Expected<Dictionary> r) { replies.push_back(std::move(r)); });
    client->call("hang", {}, [&](Expected<Dictionary> r) { replies.push_back(std::move(r)); });
    loop.runUntil([&] { return heldReplies.size() == 2; }, 5.0);
    ASSERT_EQ(served.size(), 1u);
    bool serverInvalidated = false;
    served[0]->setInvalidationHandler([&] { serverInvalidated = true; });
    served[0]->invalidate();
    loop.runUntil([&] { return replies.size() == 2; }, 5.0);
    ASSERT_EQ(replies.size(), 2u);
    for (const auto& r : replies) {
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().is(kKIPErrorDomain, kKIPErrorConnectionInterrupted));
    }
    loop.runUntilIdle();
    EXPECT_EQ(interruptions, 1);
    EXPECT_TRUE(serverInvalidated);
    heldReplies[0](Dictionary{{"late", true}});  // a reply to a closed connection goes nowhere

    auto again = callAndWait(client, "echo", {{"n", 2}});
    ASSERT_TRUE(again.has_value()) << again.error().description();
    EXPECT_EQ(again->integer("n"), 2);
}

TEST_F(KIPConnectionTest, BadInputClosesOnlyThatConnectionWithALoggedError) {
    auto hello = *KIPMessageCodec::encode(Dictionary{{"k", "hello"}, {"options", 0}});
    auto withHello = [&](Data tail) {
        Data bytes = hello;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    Data callFrame = *KIPMessageCodec::encode(Dictionary{{"k", "call"}, {"id", 1}, {"op", "echo"}});
    struct Case {
        const char* name;
        Data bytes;
        bool closeAfterWriting;
        const char* logged;
    };
    const Case cases[] = {
        {"malformed", withHello(Data{0, 0, 0, 3, 'a', 'b', 'c'}), false, "property list"},
        {"oversized", withHello(Data{0x7F, 0xFF, 0xFF, 0xFF}), false, "exceeds the limit"},
        {"truncated", withHello(Data(callFrame.begin(), callFrame.end() - 2)), true, "message truncated"},
        {"no hello first", callFrame, false, "first message is not a hello"},
        {"call without operation", withHello(*KIPMessageCodec::encode(Dictionary{{"k", "call"}, {"id", 1}})), false,
         "call without id or operation"},
        {"arguments not a dictionary",
         withHello(*KIPMessageCodec::encode(Dictionary{{"k", "call"}, {"id", 1}, {"op", "echo"}, {"args", 5}})), false,
         "not a dictionary"},
    };
    auto good = connect();
    ASSERT_TRUE(callAndWait(good, "echo").has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        auto raw = KIPSocket::connectStream(KIPConnection::socketPath(kService));
        ASSERT_TRUE(raw.has_value());
        ASSERT_EQ(::send(raw->fd(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
        if (c.closeAfterWriting) ::shutdown(raw->fd(), SHUT_WR);
        loop.runUntil([&] { return logs.containsSubstring(c.logged); }, 5.0);
        EXPECT_TRUE(logs.containsSubstring(c.logged));
        loop.runUntil([&] { return listener->connectionCount() == 1; }, 5.0);
        EXPECT_EQ(listener->connectionCount(), 1u);  // only the good client is left
        raw->setNonBlocking();
        char byte;
        ssize_t n;
        do {
            n = ::recv(raw->fd(), &byte, 1, 0);
        } while (n > 0);  // an "accepted" frame may come first; then the end
        EXPECT_EQ(n, 0);
        auto still = callAndWait(good, "echo", {{"n", 1}});
        EXPECT_TRUE(still.has_value());
    }
}

TEST_F(KIPConnectionTest, AClientThatNeverSaysHelloIsClosedAfterTheHandshakeTimeout) {
    auto raw = KIPSocket::connectStream(KIPConnection::socketPath(kService));
    ASSERT_TRUE(raw.has_value());
    loop.runUntil([&] { return listener->connectionCount() == 1; }, 5.0);
    loop.advanceBy(9.0);
    EXPECT_EQ(listener->connectionCount(), 1u);
    loop.advanceBy(1.5);
    EXPECT_EQ(listener->connectionCount(), 0u);
    EXPECT_TRUE(logs.containsSubstring("no hello within"));
}

TEST_F(KIPConnectionTest, AnOversizedCallFailsLocallyAndTheConnectionGoesOn) {
    auto client = KIPConnection::make(kService, 0, KIPConfiguration{nullptr, nullptr, 1024});
    client->resume();
    auto big = callAndWait(client, "echo", {{"blob", Data(4096, 9)}});
    ASSERT_FALSE(big.has_value());
    EXPECT_TRUE(big.error().is(kKIPErrorDomain, kKIPErrorMessageTooLarge));
    EXPECT_TRUE(callAndWait(client, "echo", {{"n", 1}}).has_value());
}

TEST_F(KIPConnectionTest, EntitlementsComeFromTheRegistryEntryOfThePeersExecutable) {
    ASSERT_TRUE(createDirectory(root.path() + "/system/entitlements").has_value());
    ASSERT_TRUE(writePropertyListFile(root.path() + "/system/entitlements/test.plist",
                                      Dictionary{{selfExecutable(), Dictionary{{"com.quorvin.test.access", true},
                                                                               {"com.quorvin.test.off", false},
                                                                               {"com.quorvin.test.level", 3}}}})
                    .has_value());
    Dictionary seen;
    gate->decide = [&](const std::shared_ptr<KIPConnection>& c) {
        seen = c->entitlements();
        if (!c->boolValueForEntitlement("com.quorvin.test.access")) return false;
        EXPECT_FALSE(c->boolValueForEntitlement("com.quorvin.test.off"));
        EXPECT_FALSE(c->boolValueForEntitlement("com.quorvin.test.level"));  // not a boolean
        EXPECT_EQ(c->valueForEntitlement("com.quorvin.test.level"), Value(3));
        EXPECT_FALSE(c->valueForEntitlement("com.quorvin.test.other").has_value());
        EXPECT_EQ(c->executablePath(), selfExecutable());
        c->setExportedObject(exported);
        c->resume();
        return true;
    };
    EXPECT_TRUE(callAndWait(connect(), "echo").has_value());
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(KIPConnectionTest, APeerThatStopsReadingIsClosedInsteadOfBufferedWithoutEnd) {
    KIPConfiguration small;
    small.maxMessageBytes = 1024;
    auto tight = KIPListener::make("com.quorvin.test.tight", small);
    tight->setDelegate(gate);
    ASSERT_FALSE(tight->resume().has_value());
    auto raw = KIPSocket::connectStream(KIPConnection::socketPath("com.quorvin.test.tight"));
    ASSERT_TRUE(raw.has_value());
    auto hello = *KIPMessageCodec::encode(Dictionary{{"k", "hello"}});
    ASSERT_EQ(::send(raw->fd(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
    loop.runUntil([&] { return served.size() == 1; }, 5.0);
    ASSERT_EQ(served.size(), 1u);
    for (int i = 0; i < 2000 && !served[0]->isInvalidated(); ++i) {
        served[0]->send("push", {{"blob", Data(900, 1)}});
        loop.runUntilIdle();
    }
    EXPECT_TRUE(served[0]->isInvalidated());
    EXPECT_TRUE(logs.containsSubstring("the peer is not reading"));
}

TEST_F(KIPConnectionTest, APeerReadingSlowerThanWeWriteGetsEveryMessageIntactAndInOrder) {
    auto raw = KIPSocket::connectStream(KIPConnection::socketPath(kService));
    ASSERT_TRUE(raw.has_value());
    raw->setNonBlocking();
    auto hello = *KIPMessageCodec::encode(Dictionary{{"k", "hello"}});
    ASSERT_EQ(::send(raw->fd(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
    loop.runUntil([&] { return served.size() == 1; }, 5.0);
    ASSERT_EQ(served.size(), 1u);

    KIPMessageCodec peer;
    std::vector<std::int64_t> received;
    bool corrupt = false;
    auto readSome = [&](std::size_t most) {
        std::uint8_t buffer[8192];
        ssize_t n = ::recv(raw->fd(), buffer, std::min(most, sizeof buffer), MSG_DONTWAIT);
        if (n <= 0) return;
        peer.append(std::span<const std::uint8_t>(buffer, std::size_t(n)));
        for (;;) {
            auto next = peer.next();
            if (!next || !next->has_value()) break;
            if ((**next).string("k") != "msg") continue;  // the handshake's answer
            const Dictionary* args = (**next).dictionary("args");
            auto blob = args ? args->data("blob") : std::nullopt;
            auto index = args ? args->number("i") : std::nullopt;
            if (!index || !blob || *blob != Data(3000, std::uint8_t(*index))) corrupt = true;
            if (index) received.push_back(*index);
        }
    };
    // Half of what is written is read each turn: the kernel buffer fills and
    // the connection keeps a backlog that never empties while it writes.
    constexpr int kMessages = 400;
    for (int i = 0; i < kMessages; ++i) {
        served[0]->send("push", {{"i", i}, {"blob", Data(3000, std::uint8_t(i))}});
        loop.runUntilIdle();
        readSome(1500);
    }
    for (int round = 0; round < 100000 && received.size() < std::size_t(kMessages); ++round) {
        loop.runUntilIdle();
        readSome(8192);
    }
    EXPECT_FALSE(served[0]->isInvalidated());
    EXPECT_FALSE(corrupt);
    ASSERT_EQ(received.size(), std::size_t(kMessages));
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(received[std::size_t(i)], i);
}

TEST_F(KIPConnectionTest, HandlersAndRepliesRunOnTheQueuesTheConfigurationsName) {
    auto serverQueue = DispatchQueue::makeSerial("com.quorvin.test.kip.server");
    auto clientQueue = DispatchQueue::makeSerial("com.quorvin.test.kip.client");
    std::atomic<bool> gateOnQueue{false}, handlerOnQueue{false}, replyOnQueue{false}, replied{false};
    auto onQueue = std::make_shared<Gate>();
    onQueue->decide = [&](const std::shared_ptr<KIPConnection>& c) {
        gateOnQueue = serverQueue->isCurrent();
        c->setExportedObject(exported);
        c->resume();
        return true;
    };
    exported->handle("where", [&](const Dictionary&, KIPReply reply) {
        handlerOnQueue = serverQueue->isCurrent();
        reply(Dictionary{});
    });
    KIPConfiguration serverSide;
    serverSide.queue = serverQueue;
    auto queued = KIPListener::make("com.quorvin.test.queued", serverSide);
    queued->setDelegate(onQueue);
    ASSERT_FALSE(queued->resume().has_value());
    KIPConfiguration clientSide;
    clientSide.queue = clientQueue;
    auto client = KIPConnection::make("com.quorvin.test.queued", 0, clientSide);
    client->resume();
    client->call("where", {}, [&](Expected<Dictionary> r) {
        replyOnQueue = clientQueue->isCurrent() && r.has_value();
        replied = true;
    });
    loop.runUntil([&] { return replied.load(); }, 5.0);
    EXPECT_TRUE(gateOnQueue);
    EXPECT_TRUE(handlerOnQueue);
    EXPECT_TRUE(replyOnQueue);
    client->invalidate();
    loop.runUntilIdle();
    serverQueue->drain();
    clientQueue->drain();
}

struct KIPEntitlementsTest : ::testing::Test {
    test::TemporaryRoot root;
    std::string folder = root.path() + "/system/entitlements";
    void SetUp() override { ASSERT_TRUE(createDirectory(folder).has_value()); }
    void write(const std::string& name, const Value& value) {
        ASSERT_TRUE(writePropertyListFile(folder + "/" + name, value).has_value());
    }
};

TEST_F(KIPEntitlementsTest, RegistryFilesMergeAndBadEntriesAreSkipped) {
    write("a.plist", Dictionary{{"/opt/app", Dictionary{{"one", true}, {"shared", 1}}},
                                {"relative/app", Dictionary{{"x", true}}},
                                {"/opt/notdict", Value(5)}});
    write("b.plist", Dictionary{{"/opt/app", Dictionary{{"two", true}, {"shared", 2}}}});
    write("c.plist", Value(Array{1, 2}));
    ASSERT_TRUE(writeFileAtomically(folder + "/d.plist", Data{'j', 'u', 'n', 'k'}).has_value());
    write("e.txt", Dictionary{{"/opt/other", Dictionary{{"x", true}}}});
    ::symlink("/opt/app", (root.path() + "/link").c_str());

    auto registry = KIPEntitlements::load();
    EXPECT_EQ(registry.entryCount(), 1u);
    Dictionary expected{{"one", true}, {"two", true}, {"shared", 2}};
    EXPECT_EQ(registry.entitlementsForExecutable("/opt/app", 0), expected);
    EXPECT_TRUE(registry.entitlementsForExecutable("/opt/other", 0).empty());
    EXPECT_TRUE(registry.entitlementsForExecutable("/opt/notdict", 0).empty());
}

TEST_F(KIPEntitlementsTest, ARequiredUserIdentifierMustMatchAndAnUnknownExecutableHoldsNothing) {
    write("a.plist", Dictionary{{"/opt/app", Dictionary{{"granted", true}, {kKIPRequiredUserIDKey, 501}}}});
    auto registry = KIPEntitlements::load();
    EXPECT_EQ(registry.entitlementsForExecutable("/opt/app", 501), (Dictionary{{"granted", true}}));
    EXPECT_TRUE(registry.entitlementsForExecutable("/opt/app", 502).empty());
    KIPPeer unknown;
    unknown.userIdentifier = 501;
    EXPECT_TRUE(registry.entitlementsFor(unknown).empty());  // no executable established
}

}  // namespace
}  // namespace vorn
