#include "Foundation/TestRunLoop.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPListener.h"
#include "KIP/SystemNotificationCenter.h"
#include "KIPTestSupport.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorn {
namespace {

constexpr const char* kService = "com.quorvin.test.twoprocess";
constexpr const char* kAccess = "com.quorvin.test.access";

std::string resolved(const char* path) {
    char buffer[PATH_MAX];
    return ::realpath(path, buffer) ? buffer : path;
}

class EntitlementGate : public KIPListenerDelegate {
public:
    std::shared_ptr<KIPExportedObject> exported = KIPExportedObject::make();
    std::vector<pid_t> refused;
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        if (!c->boolValueForEntitlement(kAccess)) {
            refused.push_back(c->processIdentifier());
            return false;
        }
        c->setExportedObject(exported);
        c->resume();
        return true;
    }
};

struct KIPTwoProcessTest : ::testing::Test {
    TestRunLoop loop;
    test::TemporaryRoot root;
    LogCapture logs;
};

TEST_F(KIPTwoProcessTest, AnEntitledClientIsAnsweredAndAnUnlistedOneIsRefusedAtConnect) {
    ASSERT_TRUE(createDirectory(root.path() + "/system/entitlements").has_value());
    ASSERT_TRUE(writePropertyListFile(root.path() + "/system/entitlements/tests.plist",
                                      Dictionary{{resolved(KIP_TEST_PEER), Dictionary{{kAccess, true}}}})
                    .has_value());
    auto gate = std::make_shared<EntitlementGate>();
    gate->exported->handle("echo", [](const Dictionary& args, KIPReply reply) { reply(args); });
    auto listener = KIPListener::make(kService);
    listener->setDelegate(gate);
    ASSERT_FALSE(listener->resume().has_value());

    test::ChildProcess entitled({KIP_TEST_PEER, root.path(), "call", kService, "echo"});
    EXPECT_EQ(entitled.waitForLine(loop), "reply hello");
    test::ChildProcess unlisted({KIP_TEST_PEER_UNLISTED, root.path(), "call", kService, "echo"});
    EXPECT_EQ(unlisted.waitForLine(loop), "error KIPErrorDomain 2");
    EXPECT_EQ(gate->refused, std::vector<pid_t>{unlisted.pid()});
}

TEST_F(KIPTwoProcessTest, AServerKilledMidCallGivesTheCallerAnErrorAtOnce) {
    test::ChildProcess server({KIP_TEST_PEER, root.path(), "serve", kService});
    ASSERT_EQ(server.waitForLine(loop), "ready");
    auto client = KIPConnection::make(kService);
    auto clientSide = KIPExportedObject::make();
    clientSide->handleMessage("started", [&](const Dictionary&) { server.kill(); });
    client->setExportedObject(clientSide);
    bool interrupted = false;
    client->setInterruptionHandler([&] { interrupted = true; });
    client->resume();
    std::optional<Expected<Dictionary>> reply;
    client->call("hang", {}, [&](Expected<Dictionary> r) { reply = std::move(r); });
    loop.runUntil([&] { return reply.has_value(); }, 10.0);
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->has_value());
    EXPECT_TRUE(reply->error().is(kKIPErrorDomain, kKIPErrorConnectionInterrupted));
    loop.runUntilIdle();
    EXPECT_TRUE(interrupted);
    // The service is gone: the next call fails too, without a hang.
    std::optional<Expected<Dictionary>> next;
    client->call("echo", {}, [&](Expected<Dictionary> r) { next = std::move(r); });
    loop.runUntil([&] { return next.has_value(); }, 10.0);
    ASSERT_TRUE(next.has_value());
    EXPECT_FALSE(next->has_value());
}

TEST_F(KIPTwoProcessTest, APostReachesObserversInTwoOtherProcessesAndNotTheirCancelledOnes) {
    const char* name = "com.quorvin.pupild.configuration.didchange";
    test::ChildProcess first({KIP_TEST_PEER, root.path(), "observe", name});
    test::ChildProcess second({KIP_TEST_PEER, root.path(), "observe", name});
    ASSERT_EQ(first.waitForLine(loop), "ready");
    ASSERT_EQ(second.waitForLine(loop), "ready");
    SystemNotificationCenter poster;
    ASSERT_FALSE(poster.post(name).has_value());
    const std::string expected =
        std::string("got ") + name + " " + std::to_string(::getpid()) + " " + std::to_string(::getuid());
    for (auto* child : {&first, &second}) {
        EXPECT_EQ(child->waitForLine(loop), expected);
        // The child drains its queue and exits; its cancelled handler would have printed.
        EXPECT_EQ(child->outputUntilExit(loop), "");
    }
}

}  // namespace
}  // namespace vorn
