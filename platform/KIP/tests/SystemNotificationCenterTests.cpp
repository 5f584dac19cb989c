#include "Foundation/TestRunLoop.h"
#include "KIP/KIPSocket.h"
#include "KIP/SystemNotificationCenter.h"
#include "KIPTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace vorn {
namespace {

// Two centers on one folder behave as two processes would.
struct SystemNotificationCenterTest : ::testing::Test {
    TestRunLoop loop;
    test::TemporaryRoot root;
    std::string folder = root.path() + "/run/notify";
    SystemNotificationCenter poster{folder};
    SystemNotificationCenter observer{folder};

    std::vector<std::string> entries(const std::string& name) {
        std::vector<std::string> out;
        if (DIR* dir = ::opendir((folder + "/names/" + name).c_str())) {
            while (dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            ::closedir(dir);
        }
        return out;
    }
};

TEST_F(SystemNotificationCenterTest, APostReachesEveryLiveObserverOfThatNameWithTheSendersIdentity) {
    std::vector<SystemNotification> got;
    std::vector<std::string> other;
    auto a = observer.registerObserver("com.quorvin.a", nullptr, [&](const SystemNotification& n) { got.push_back(n); });
    auto b = observer.registerObserver("com.quorvin.a", nullptr, [&](const SystemNotification& n) { got.push_back(n); });
    auto c = observer.registerObserver("com.quorvin.b", nullptr, [&](const SystemNotification& n) { other.push_back(n.name); });
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(entries("com.quorvin.a").size(), 1u);  // one socket per name and process

    ASSERT_FALSE(poster.post("com.quorvin.a").has_value());
    loop.runUntil([&] { return got.size() == 2; }, 5.0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "com.quorvin.a");
    EXPECT_EQ(got[0].senderProcessIdentifier, ::getpid());
    EXPECT_EQ(got[0].senderUserIdentifier, ::getuid());
    EXPECT_NE(got[0].token, got[1].token);
    EXPECT_TRUE(other.empty());
}

TEST_F(SystemNotificationCenterTest, ACancelledObserverGetsNothingEvenForAPostAlreadyReceived) {
    int live = 0, cancelled = 0;
    auto keep = observer.registerObserver("n", nullptr, [&](const SystemNotification&) { ++live; });
    auto drop = observer.registerObserver("n", nullptr, [&](const SystemNotification&) { ++cancelled; });
    ASSERT_TRUE(keep && drop);
    ASSERT_FALSE(poster.post("n").has_value());
    loop.runOnce(1.0);  // received and queued for both handlers
    EXPECT_FALSE(observer.cancel(*drop).has_value());
    loop.runUntil([&] { return live == 1; }, 5.0);
    loop.runUntilIdle();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(observer.isValidToken(*drop));
    auto again = observer.cancel(*drop);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->is(kSystemNotificationErrorDomain, kSystemNotificationInvalidToken));

    EXPECT_FALSE(observer.cancel(*keep).has_value());
    EXPECT_TRUE(entries("n").empty());  // the last cancel removes the socket
}

TEST_F(SystemNotificationCenterTest, SocketsLeftByADeadObserverArePrunedByTheNextPost) {
    ASSERT_TRUE(observer.registerObserver("n", nullptr, [](const SystemNotification&) {}).has_value());
    {
        auto crashed = KIPSocket::bindDatagram(folder + "/names/n/999999.1.dead");
        ASSERT_TRUE(crashed.has_value());
    }  // closed without removing its file, as a crash leaves it
    ASSERT_EQ(entries("n").size(), 2u);
    ASSERT_FALSE(poster.post("n").has_value());
    EXPECT_EQ(entries("n").size(), 1u);
}

TEST_F(SystemNotificationCenterTest, StatesAreKeptPerNameAcrossCenters) {
    struct Case {
        const char* name;
        std::uint64_t state;
    };
    const Case cases[] = {{"com.quorvin.deckhall.hasBlankedScreen", 1},
                          {"com.quorvin.rearwickd.orientation", 0xFFFFFFFFFFFFFFFFull},
                          {"../escape/attempt", 42},
                          {".hidden", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(observer.state(c.name).value_or(99), 0u);  // never set
        ASSERT_FALSE(poster.setState(c.name, c.state).has_value());
        EXPECT_EQ(observer.state(c.name).value_or(99), c.state);
    }
    EXPECT_FALSE(fileExists(root.path() + "/run/escape"));
    auto token = observer.registerObserver("com.quorvin.deckhall.hasBlankedScreen", nullptr, [](const SystemNotification&) {});
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(observer.stateForToken(*token).value_or(99), 1u);
}

TEST_F(SystemNotificationCenterTest, InvalidNamesAndCorruptStatesGiveErrors) {
    for (const std::string& name : {std::string(), std::string(201, 'x'), std::string("a\0b", 3)}) {
        EXPECT_TRUE(poster.post(name).has_value());
        EXPECT_FALSE(poster.registerObserver(name, nullptr, [](const SystemNotification&) {}).has_value());
        EXPECT_TRUE(poster.setState(name, 1).has_value());
    }
    ASSERT_FALSE(poster.setState("s", 5).has_value());
    ASSERT_TRUE(writeFileAtomically(folder + "/state/s", Data{1, 2, 3}).has_value());
    auto corrupt = observer.state("s");
    ASSERT_FALSE(corrupt.has_value());
    EXPECT_TRUE(corrupt.error().is(kSystemNotificationErrorDomain, kSystemNotificationFailed));
}

}  // namespace
}  // namespace vorn
