// The daemon's user-switch stakeholder and its exit on a locale change.
#include "DaemonTestSupport.h"

#include "OrvelleKit/RKMDevicePropertyNotificationSubscriptionRequest.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKConstants.h"
#include "Users/UMUserManagerState.h"

namespace {

using puptest::DaemonFixture;

class UserSwitch : public DaemonFixture {
protected:
    std::shared_ptr<vorn::UMUserManagerState> state;

    void SetUp() override {
        DaemonFixture::SetUp();
        state = std::make_shared<vorn::UMUserManagerState>(root + "/UserManagement.plist");
        daemon.reset();
        PUPDaemon::Options options;
        options.configurationManager = configuration;
        options.userManager = std::make_shared<vorn::UMUserManager>(state);
        options.postSystemNotification = [](const std::string&) {};
        daemon = PUPDaemon::make(std::move(options));
        ASSERT_EQ(daemon->resumeListener(), std::nullopt);
    }
    std::size_t openTasks() {
        auto d = state->read();
        const auto* tasks = d ? d->array("Tasks") : nullptr;
        return tasks ? tasks->size() : 0;
    }
};

TEST_F(UserSwitch, WithoutRemoteSessionsTheTaskEndsAtOnce) {
    connectLocal();
    daemon->willSwitchUser();
    EXPECT_FALSE(daemon->hasUserSwitchTask());
    EXPECT_EQ(openTasks(), 0u);
}

TEST_F(UserSwitch, RemoteSessionsAreToldTheNextLoginStateBeforeTheTaskEnds) {
    storeManagedCourses({RKMControlGroupIdentifier(vorn::UUID::random(), 7)});
    auto remote = connectRemote();
    // The coming login state reaches the sessions that subscribed to it.
    auto subscription = std::make_shared<RKMDevicePropertyNotificationSubscriptionRequest>();
    subscription->setPropertyKeys(std::vector<std::string>{OVKDeviceLoginStateKey});
    auto running = remote->session->enqueuedOperationForRequest(subscription);
    ASSERT_TRUE(pumpUntil([&] { return daemon->subscriptionContextForSession(serverSessionOf(*remote)->sessionUUID()) != nullptr; }));
    daemon->willSwitchUser();
    EXPECT_TRUE(daemon->hasUserSwitchTask());
    EXPECT_EQ(openTasks(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return remote->recorder->count(RKMDevicePropertiesDidChangeNotificationName) == 1; }));
    loop.advanceBy(0.5);
    daemon->willSwitchUser();  // ends the first task before beginning its own
    EXPECT_EQ(openTasks(), 1u);
    loop.advanceBy(0.9);
    EXPECT_TRUE(daemon->hasUserSwitchTask());
    loop.advanceBy(0.2);
    EXPECT_FALSE(daemon->hasUserSwitchTask());
    EXPECT_EQ(openTasks(), 0u);
}

TEST_F(DaemonFixture, LocaleChangeEndsTheProcessWithStatusZero) {
    EXPECT_EXIT(
        {
            PUPDaemon::Options options;
            options.exitOnLocaleChange = true;
            options.postSystemNotification = [](const std::string&) {};
            auto exiting = PUPDaemon::make(std::move(options));
            vorn::NotificationCenter::defaultCenter().post(vorn::kCurrentLocaleDidChangeNotification);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
