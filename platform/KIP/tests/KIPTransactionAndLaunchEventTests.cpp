#include "Foundation/TestRunLoop.h"
#include "KIP/KIPLaunchEvents.h"
#include "KIP/KIPTransaction.h"
#include "KIPTestSupport.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(KIPTransaction, CountsFollowBeginsAndEndsAndIdleIsAnnouncedEachTimeItReachesZero) {
    TestRunLoop loop;
    LogCapture logs;
    int idle = 0;
    KIPTransaction::setIdleHandler([&] { ++idle; });
    const int base = KIPTransaction::count();
    ASSERT_EQ(base, 0);
    KIPTransaction::begin();
    KIPTransaction::begin();
    {
        KIPTransaction held("com.quorvin.mail.stakeholder-processing");
        EXPECT_EQ(KIPTransaction::count(), 3);
        held.invalidate();
        held.invalidate();  // once only
        EXPECT_EQ(KIPTransaction::count(), 2);
    }
    KIPTransaction::end();
    EXPECT_EQ(KIPTransaction::count(), 1);
    KIPTransaction::end();
    loop.runUntilIdle();
    EXPECT_EQ(idle, 1);
    KIPTransaction::end();  // unmatched: ignored and logged
    EXPECT_EQ(KIPTransaction::count(), 0);
    EXPECT_TRUE(logs.contains("Transaction ended without a matching begin"));
    {
        KIPTransaction scoped("com.quorvin.mail.stakeholder-initialization");
    }
    loop.runUntilIdle();
    EXPECT_EQ(idle, 2);
    KIPTransaction::setIdleHandler({});
}

struct KIPLaunchEventsTest : ::testing::Test {
    TestRunLoop loop;
    test::TemporaryRoot root;
    LogCapture logs;
    std::vector<std::string> names;
    void TearDown() override { KIPLaunchEvents::removeHandler(kKIPNotificationMatchingStream); }
    void listen() {
        ASSERT_FALSE(KIPLaunchEvents::setHandler(kKIPNotificationMatchingStream, nullptr, [this](const Dictionary& e) {
                         names.push_back(e.string(kKIPLaunchEventNameKey).value_or("?"));
                     }).has_value());
    }
};

TEST_F(KIPLaunchEventsTest, EventsPostedBeforeAndAfterRegistrationArriveOnceInOrder) {
    for (const char* name : {"first", "second", "third"})
        ASSERT_FALSE(KIPLaunchEvents::post(kKIPNotificationMatchingStream, {{kKIPLaunchEventNameKey, name}}).has_value());
    const std::string folder = KIPLaunchEvents::folderForStream(kKIPNotificationMatchingStream);
    ASSERT_TRUE(writeFileAtomically(folder + "/00000000000000000000-0-0.plist", Data{'b', 'a', 'd'}).has_value());
    listen();
    loop.runUntil([&] { return names.size() == 3; }, 5.0);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(logs.containsSubstring("Dropping malformed launch event"));

    ASSERT_FALSE(KIPLaunchEvents::post(kKIPNotificationMatchingStream, {{kKIPLaunchEventNameKey, "later"}}).has_value());
    loop.runUntil([&] { return names.size() == 4; }, 5.0);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), "later");
    loop.runUntilIdle();
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(KIPLaunchEventsTest, InvalidStreamNamesAreRefused) {
    for (const char* stream : {"", "../x", ".hidden", "a/b"}) {
        EXPECT_TRUE(KIPLaunchEvents::post(stream, {}).has_value()) << stream;
        EXPECT_TRUE(KIPLaunchEvents::setHandler(stream, nullptr, [](const Dictionary&) {}).has_value()) << stream;
    }
}

}  // namespace
}  // namespace vorn
