// A listener started on demand: the service manager (here systemd-socket-activate,
// which needs no running systemd) made the socket and passes it when the first
// client connects.
#include "Foundation/TestRunLoop.h"
#include "Foundation/testing/UnixSocketState.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPListener.h"
#include "KIP/KIPServiceManager.h"
#include "KIP/KIPSocket.h"
#include "KIPTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace vorn {
namespace {

constexpr const char* kService = "com.quorvin.test.inherited";

// Debian's systemd package installs it here.
constexpr const char* kSocketActivate = "/usr/bin/systemd-socket-activate";

struct KIPInheritedSocketTest : ::testing::Test {
    void SetUp() override {
        if (::access(kSocketActivate, X_OK) != 0) GTEST_SKIP() << "systemd-socket-activate is not installed (Debian package systemd)";
        ASSERT_TRUE(VornRoot::ensureRunFolder().has_value());
    }

    // Runs the peer's "serve" mode behind the activator, which listens at socketPath
    // and hands the socket over under fdName on the first communication.
    std::unique_ptr<test::ChildProcess> serveBehindActivator(const std::string& socketPath, const std::string& fdName,
                                                             std::vector<std::string> extra = {},
                                                             std::vector<std::string> wrapper = {}) {
        std::vector<std::string> arguments{kSocketActivate, "-l", socketPath, "--fdname=" + fdName};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.insert(arguments.end(), wrapper.begin(), wrapper.end());
        for (std::string a : {std::string(KIP_TEST_PEER), root.path(), std::string("serve"), std::string(kService)})
            arguments.push_back(a);
        auto child = std::make_unique<test::ChildProcess>(arguments);
        EXPECT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socketPath); }, 10.0)) << "activator never listened";
        return child;
    }

    std::optional<Expected<Dictionary>> echo() {
        auto connection = KIPConnection::make(kService);
        connection->resume();
        std::optional<Expected<Dictionary>> reply;
        connection->call("echo", {{"text", "hello"}}, [&](Expected<Dictionary> r) { reply = std::move(r); });
        loop.runUntil([&] { return reply.has_value(); }, 10.0);
        connection->invalidate();
        return reply;
    }

    TestRunLoop loop;
    test::TemporaryRoot root;
};

TEST_F(KIPInheritedSocketTest, TheFirstClientWakesTheProcessAndIsServedOnTheInheritedSocket) {
    auto server = serveBehindActivator(KIPConnection::socketPath(kService), kService);
    // Nothing runs yet: this call is what starts the peer.
    auto reply = echo();
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->has_value()) << reply->error().description();
    EXPECT_EQ((*reply)->string("text"), "hello");
    EXPECT_EQ(server->waitForLine(loop), "ready inherited");
    // Served again on the same socket, which stays where the service manager made it.
    auto again = echo();
    ASSERT_TRUE(again.has_value() && again->has_value());
}

// A socket the process must not adopt: it binds its own at <root>/run/<service> as
// it would without a service manager, and the passed socket is left alone.
TEST_F(KIPInheritedSocketTest, ASocketNotMeantForThisProcessIsLeftAndTheListenerBindsItsOwn) {
    struct Case {
        const char* what;
        const char* fdName;
        std::vector<std::string> wrapper;
    };
    const std::vector<Case> cases{
        {"passed to another process (LISTEN_PID names pid 1)", kService, {"/usr/bin/env", "LISTEN_PID=1"}},
        {"passed under another service's name", "com.quorvin.test.other", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string decoy = root.path() + "/decoy";
        auto server = serveBehindActivator(decoy, c.fdName, {}, c.wrapper);
        auto wake = KIPSocket::connectStream(decoy);
        ASSERT_TRUE(wake.has_value());
        EXPECT_EQ(server->waitForLine(loop), "ready");
        auto reply = echo();
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->has_value());
        server->kill();
        ::unlink(decoy.c_str());
        ::unlink(KIPConnection::socketPath(kService).c_str());
    }
}

TEST_F(KIPInheritedSocketTest, ADatagramSocketUnderTheServiceNameIsAClearErrorNotAListener) {
    const std::string decoy = root.path() + "/decoy";
    auto server = serveBehindActivator(decoy, kService, {"--datagram"});
    auto sender = KIPSocket::makeDatagram();
    ASSERT_TRUE(sender.has_value());
    ASSERT_EQ(sender->sendDatagramTo(decoy, "x", 1), 0);
    EXPECT_EQ(server->waitForLine(loop).rfind("error Error Domain=KIPErrorDomain Code=2 ", 0), 0u);
    const std::string rest = server->outputUntilExit(loop);
    EXPECT_NE(rest.find("is not a listening Unix stream socket"), std::string::npos) << rest;
    EXPECT_EQ(server->exitStatus(loop), 1);
}

class EchoGate : public KIPListenerDelegate {
public:
    std::shared_ptr<KIPExportedObject> exported = KIPExportedObject::make();
    EchoGate() {
        exported->handle("echo", [](const Dictionary& args, KIPReply reply) { reply(args); });
    }
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        c->setExportedObject(exported);
        c->resume();
        return true;
    }
};

// A stakeholder that withdraws and registers again (courierq) must find the
// service manager's socket again, and never remove the path it owns.
TEST(KIPInheritedSocketPoolTest, AnInvalidatedListenerHandsTheSocketBackForTheNextOne) {
    TestRunLoop loop;
    test::TemporaryRoot root;
    ASSERT_TRUE(VornRoot::ensureRunFolder().has_value());
    const std::string path = KIPConnection::socketPath(kService);
    auto made = KIPSocket::listenStream(path);  // as the service manager would have
    ASSERT_TRUE(made.has_value());
    KIPServiceManager::returnInheritedSocket(kService, std::move(*made));

    auto gate = std::make_shared<EchoGate>();
    auto first = KIPListener::make(kService);
    first->setDelegate(gate);
    ASSERT_FALSE(first->resume().has_value());
    EXPECT_TRUE(first->isListeningOnInheritedSocket());
    first->invalidate();
    EXPECT_EQ(::access(path.c_str(), F_OK), 0) << "the service manager's socket file was removed";

    auto second = KIPListener::make(kService);
    second->setDelegate(gate);
    ASSERT_FALSE(second->resume().has_value());
    EXPECT_TRUE(second->isListeningOnInheritedSocket());
    auto connection = KIPConnection::make(kService);
    connection->resume();
    std::optional<Expected<Dictionary>> reply;
    connection->call("echo", {{"text", "again"}}, [&](Expected<Dictionary> r) { reply = std::move(r); });
    loop.runUntil([&] { return reply.has_value(); }, 10.0);
    ASSERT_TRUE(reply.has_value() && reply->has_value());
    connection->invalidate();
    second.reset();  // the destructor hands it back too
    auto leftover = KIPServiceManager::takeInheritedSocket(kService);
    ASSERT_TRUE(leftover.has_value());
    EXPECT_TRUE(leftover->has_value());
}

}  // namespace
}  // namespace vorn
