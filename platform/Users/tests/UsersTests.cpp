#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUserManager.h"
#include "Users/UMUserManagerService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace vorn;

namespace {

struct RecordingStakeholder : UMUserSyncStakeholder {
    int switches = 0;
    int uploads = 0;
    void willSwitchUser() override { ++switches; }
    void uploadContent() override { ++uploads; }
};

struct UsersTest : ::testing::Test {
    std::string folder;
    std::shared_ptr<UMUserManagerState> state;
    std::shared_ptr<UMUserManager> manager;
    UMUserManagerService service{nullptr};

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-users-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        state = std::make_shared<UMUserManagerState>(folder + "/UserManagement/State.plist");
        manager = std::make_shared<UMUserManager>(state);
        service = UMUserManagerService(state);
        ASSERT_TRUE(service.publish());
        ASSERT_TRUE(service.addUser({::getuid(), "me", "Me", false}));
        ASSERT_TRUE(service.addUser({4242, "other", "Other", false}));
    }
    void TearDown() override {
        UMStakeholderEndpoint::withdraw("com.quorvin.test.sync");
        std::filesystem::remove_all(folder);
    }
};

}  // namespace

TEST_F(UsersTest, CurrentUserAndLookups) {
    EXPECT_FALSE(manager->currentUser());
    ASSERT_TRUE(service.setCurrentUser(4242));
    EXPECT_EQ(manager->currentUser()->name, "other");
    EXPECT_EQ((*manager->userWithUID(::getuid()))->name, "me");
    EXPECT_FALSE(*manager->userWithUID(7));
    EXPECT_EQ(manager->allUsers()->size(), 2u);
    EXPECT_FALSE(service.addUser({5, "../bad", "", false}));
}

TEST_F(UsersTest, OnlyTheManagerReachesAStakeholder) {
    auto stakeholder = std::make_shared<RecordingStakeholder>();
    ASSERT_TRUE(manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.test.sync"));
    ASSERT_TRUE(service.setCurrentUser(::getuid()));

    UMPeer impostor = service.selfPeer();
    impostor.pid += 1;
    auto refused = UMStakeholderEndpoint::deliver(*state, "com.quorvin.test.sync", UMStakeholderEndpoint::Call::WillSwitchUser, impostor);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, 2);
    UMPeer otherUID = service.selfPeer();
    otherUID.uid += 1;
    EXPECT_FALSE(UMStakeholderEndpoint::deliver(*state, "com.quorvin.test.sync", UMStakeholderEndpoint::Call::UploadContent, otherUID));
    EXPECT_EQ(stakeholder->switches + stakeholder->uploads, 0);

    ASSERT_TRUE(service.willSwitchUser());
    ASSERT_TRUE(service.uploadContent(::getuid()));
    EXPECT_EQ(stakeholder->switches, 1);
    EXPECT_EQ(stakeholder->uploads, 1);
    ASSERT_TRUE(service.uploadContent(4242));  // nobody registered for that user
    EXPECT_EQ(stakeholder->uploads, 1);
}

TEST_F(UsersTest, UnregisteringStopsCallsAndIsRecorded) {
    auto stakeholder = std::make_shared<RecordingStakeholder>();
    ASSERT_TRUE(manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.test.sync"));
    ASSERT_TRUE(manager->unregisterStakeholder(stakeholder, 0, "willSwitchUser"));
    ASSERT_TRUE(service.setCurrentUser(::getuid()));
    service.willSwitchUser();
    EXPECT_EQ(stakeholder->switches, 0);
    EXPECT_TRUE(service.stakeholders()->empty());
    auto log = *service.unregistrations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].asDictionary()->string("reason"), "willSwitchUser");
    EXPECT_EQ(log[0].asDictionary()->integer("status"), 0);
}

TEST_F(UsersTest, SyncTasksStayOpenUntilEnded) {
    auto task = manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
    EXPECT_TRUE(service.openTasks()->empty());
    ASSERT_TRUE(task->begin());
    ASSERT_TRUE(task->begin());  // once only
    auto open = *service.openTasks();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].asDictionary()->string("name"), "mail delivery");
    EXPECT_EQ(open[0].asDictionary()->string("reason"), "client requested");
    EXPECT_EQ(open[0].asDictionary()->string("bundleIdentifier"), "com.quorvin.postvane");
    ASSERT_TRUE(task->end());
    EXPECT_TRUE(service.openTasks()->empty());
}

TEST_F(UsersTest, CorruptStateIsAnErrorNotACrash) {
    { FILE* f = std::fopen(state->path().c_str(), "w"); std::fputs("garbage", f); std::fclose(f); }
    EXPECT_FALSE(manager->currentUser());
    EXPECT_FALSE(manager->registerUserSyncStakeholder(std::make_shared<RecordingStakeholder>(), "com.quorvin.test.sync"));
}
