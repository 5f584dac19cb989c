#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUserManager.h"
#include "Users/UMUserManagerService.h"

#include <gtest/gtest.h>

#include <climits>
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

std::string selfExecutable() {
    char buffer[PATH_MAX];
    return ::realpath("/proc/self/exe", buffer) ? buffer : "";
}

struct UsersTest : ::testing::Test {
    TestRunLoop loop;
    std::string folder;
    std::shared_ptr<UMUserManagerState> state;
    std::shared_ptr<UMUserManager> manager;
    std::unique_ptr<UMUserManagerService> service;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-users-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        VornRoot::setPath(folder);
        state = std::make_shared<UMUserManagerState>(UMUserManagerState::defaultPath());
        manager = std::make_shared<UMUserManager>(state);
        service = std::make_unique<UMUserManagerService>(state);
        ASSERT_TRUE(service->addUser({::getuid(), "me", "Me", false}));
        ASSERT_TRUE(service->addUser({4242, "other", "Other", false}));
    }
    void TearDown() override {
        UMStakeholderEndpoint::withdraw("com.quorvin.test.sync");
        loop.runUntilIdle();
        VornRoot::setPath({});
        std::filesystem::remove_all(folder);
    }
    void grantManagerEntitlement() {
        ASSERT_TRUE(createDirectory(folder + "/system/entitlements"));
        ASSERT_TRUE(writePropertyListFile(folder + "/system/entitlements/manager.plist",
                                          Dictionary{{selfExecutable(), Dictionary{{kUserManagerEntitlement, true}}}}));
    }
    // Runs a manager call to its end (bounded: sockets are real).
    std::optional<Error> wait(const std::function<void(UMUserManagerService::Completion)>& start) {
        bool done = false;
        std::optional<Error> error;
        start([&](std::optional<Error> e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(loop.runUntil([&] { return done; }, 10.0));
        return error;
    }
};

}  // namespace

TEST_F(UsersTest, CurrentUserAndLookups) {
    EXPECT_FALSE(manager->currentUser());
    ASSERT_TRUE(service->setCurrentUser(4242));
    EXPECT_EQ(manager->currentUser()->name, "other");
    EXPECT_EQ((*manager->userWithUID(::getuid()))->name, "me");
    EXPECT_FALSE(*manager->userWithUID(7));
    EXPECT_EQ(manager->allUsers()->size(), 2u);
    EXPECT_FALSE(service->addUser({5, "../bad", "", false}));
}

TEST_F(UsersTest, OnlyAPeerWithTheManagerEntitlementReachesAStakeholder) {
    auto stakeholder = std::make_shared<RecordingStakeholder>();
    ASSERT_TRUE(manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.test.sync"));
    ASSERT_TRUE(service->setCurrentUser(::getuid()));

    // Without the entitlement the connection is refused and nothing is called.
    auto refused = wait([&](auto done) { service->willSwitchUser(done); });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->is("KIPErrorDomain", 2));
    auto direct = KIPConnection::make("com.quorvin.test.sync");
    direct->resume();
    std::optional<Expected<Dictionary>> reply;
    direct->call(kUploadContentOperation, {}, [&](Expected<Dictionary> r) { reply = r; });
    EXPECT_TRUE(loop.runUntil([&] { return reply.has_value(); }, 10.0));
    EXPECT_FALSE(*reply);
    direct->invalidate();
    EXPECT_EQ(stakeholder->switches + stakeholder->uploads, 0);

    grantManagerEntitlement();
    EXPECT_FALSE(wait([&](auto done) { service->willSwitchUser(done); }));
    EXPECT_FALSE(wait([&](auto done) { service->uploadContent(::getuid(), done); }));
    EXPECT_EQ(stakeholder->switches, 1);
    EXPECT_EQ(stakeholder->uploads, 1);
    EXPECT_FALSE(wait([&](auto done) { service->uploadContent(4242, done); }));  // nobody registered for that user
    EXPECT_EQ(stakeholder->uploads, 1);
}

TEST_F(UsersTest, UnregisteringStopsCallsAndIsRecorded) {
    grantManagerEntitlement();
    auto stakeholder = std::make_shared<RecordingStakeholder>();
    ASSERT_TRUE(manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.test.sync"));
    ASSERT_TRUE(manager->unregisterStakeholder(stakeholder, 0, "willSwitchUser"));
    ASSERT_TRUE(service->setCurrentUser(::getuid()));
    EXPECT_FALSE(wait([&](auto done) { service->willSwitchUser(done); }));
    EXPECT_EQ(stakeholder->switches, 0);
    EXPECT_TRUE(service->stakeholders()->empty());
    auto log = *service->unregistrations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].asDictionary()->string("reason"), "willSwitchUser");
    EXPECT_EQ(log[0].asDictionary()->integer("status"), 0);
}

TEST_F(UsersTest, SyncTasksStayOpenUntilEnded) {
    auto task = manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
    EXPECT_TRUE(service->openTasks()->empty());
    ASSERT_TRUE(task->begin());
    ASSERT_TRUE(task->begin());  // once only
    auto open = *service->openTasks();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].asDictionary()->string("name"), "mail delivery");
    EXPECT_EQ(open[0].asDictionary()->string("reason"), "client requested");
    EXPECT_EQ(open[0].asDictionary()->string("bundleIdentifier"), "com.quorvin.postvane");
    ASSERT_TRUE(task->end());
    EXPECT_TRUE(service->openTasks()->empty());
}

TEST_F(UsersTest, CorruptStateIsAnErrorNotACrash) {
    std::filesystem::create_directories(std::filesystem::path(state->path()).parent_path());
    {
        FILE* f = std::fopen(state->path().c_str(), "w");
        std::fputs("garbage", f);
        std::fclose(f);
    }
    EXPECT_FALSE(manager->currentUser());
    EXPECT_FALSE(manager->registerUserSyncStakeholder(std::make_shared<RecordingStakeholder>(), "com.quorvin.test.sync"));
}

TEST_F(UsersTest, ASwitchWarnsTheOutgoingUserThenRunsItsSyncBubble) {
    grantManagerEntitlement();
    ASSERT_TRUE(service->addUser({248, "loginwindow", "Login", true}));
    EXPECT_EQ((*manager->loginUser())->name, "loginwindow");
    auto stakeholder = std::make_shared<RecordingStakeholder>();
    ASSERT_TRUE(manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.test.sync"));
    ASSERT_TRUE(service->setCurrentUser(::getuid()));
    EXPECT_FALSE(wait([&](auto done) { service->switchToUser(4242, done); }));
    EXPECT_EQ(manager->currentUser()->uid, 4242u);
    EXPECT_EQ(stakeholder->switches, 1);
    EXPECT_EQ(stakeholder->uploads, 1);
}
