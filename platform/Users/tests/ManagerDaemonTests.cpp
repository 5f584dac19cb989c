// The manager process's operations: accounts, passwords through PAM, back-off
// and lock-out, switches, and the names it refuses.
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Users/UMPasscodeBackOff.h"
#include "Users/UMUserManager.h"
#include "Users/UMUserManagerDaemon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace vorn;

namespace {

class ManagerDaemon : public ::testing::Test {
protected:
    TestRunLoop loop;
    std::string root;
    std::shared_ptr<UMUserManagerState> state;
    std::shared_ptr<UMUserManagerDaemon> daemon;

    void SetUp() override {
        char pattern[] = "/tmp/usermanager-test-XXXXXX";
        root = ::mkdtemp(pattern);
        VornRoot::setPath(root);
        state = std::make_shared<UMUserManagerState>(UMUserManagerState::defaultPath());
        daemon = UMUserManagerDaemon::make(state, nullptr, {0, 0});
    }
    void TearDown() override {
        daemon.reset();
        VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    Expected<Dictionary> create(const std::string& name, const std::string& password) {
        return daemon->perform(kUMCreateUserOperation, Dictionary{{kUMUserKey, Dictionary{{"name", name}, {"uid", 0}}},
                                                                   {kUMPasscodeKey, SecretData::fromString(password).toData()}});
    }
    Expected<Dictionary> load(const std::string& name, const std::string& password) {
        return daemon->perform(kUMLoadUserOperation, Dictionary{{kUMUsernameKey, name}, {kUMPasscodeKey, SecretData::fromString(password).toData()}});
    }
    static std::int64_t code(const Expected<Dictionary>& r) { return r ? 0 : r.error().code; }
};

TEST_F(ManagerDaemon, TheRightPasswordLoadsAWrongOneFailsAndNoFileHoldsIt) {
    ASSERT_TRUE(create("ada", "correct horse"));
    EXPECT_TRUE(load("ada", "correct horse"));
    EXPECT_EQ(code(load("ada", "wrong")), kUMErrorAuthenticationFailed);
    EXPECT_EQ(code(load("nobody", "x")), 17);

    struct stat st {};
    ASSERT_EQ(::stat((root + "/system/etc/vorn-passwd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("correct horse"), std::string::npos) << entry.path();
    }
    std::ifstream hashes(root + "/system/etc/vorn-passwd");
    std::string line;
    std::getline(hashes, line);
    EXPECT_TRUE(line.starts_with("ada:$y$")) << line;
}

TEST_F(ManagerDaemon, RepeatedWrongPasswordsGiveBackOffThenLockOut) {
    ASSERT_TRUE(create("ada", "pw"));
    for (int i = 0; i < UMPasscodeBackOff::kFreeAttempts; ++i) EXPECT_EQ(code(load("ada", "no")), kUMErrorAuthenticationFailed);
    auto backOff = load("ada", "no");
    ASSERT_EQ(code(backOff), kUMErrorPasscodeBackOff);
    EXPECT_TRUE(backOff.error().userInfo.real(kUMPasscodeBackOffIntervalKey));
    EXPECT_EQ(code(load("ada", "no")), kUMErrorPasscodeBackOff);
    EXPECT_EQ(code(load("ada", "no")), kUMErrorAccountLockedOut);
    EXPECT_EQ(code(load("ada", "pw")), kUMErrorAccountLockedOut);  // locked: not even the right one
}

TEST(UMPasscodeBackOff, NoPasscodeIsCheckedDuringTheWaitAndSuccessResets) {
    double now = 1000;
    UMPasscodeBackOff policy({60, 300}, [&] { return now; });
    Dictionary record;
    for (int i = 0; i < UMPasscodeBackOff::kFreeAttempts; ++i) EXPECT_EQ(policy.recordFailure(record).code, kUMErrorAuthenticationFailed);
    auto wait = policy.recordFailure(record);
    EXPECT_EQ(wait.code, kUMErrorPasscodeBackOff);
    EXPECT_EQ(wait.userInfo.real(kUMPasscodeBackOffIntervalKey), 60.0);
    now += 59;
    auto refusal = policy.refusal(record);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->userInfo.real(kUMPasscodeBackOffIntervalKey), 1.0);
    now += 1;
    EXPECT_FALSE(policy.refusal(record));
    EXPECT_EQ(policy.recordFailure(record).userInfo.real(kUMPasscodeBackOffIntervalKey), 300.0);
    policy.recordSuccess(record);
    EXPECT_FALSE(policy.refusal(record));
    EXPECT_EQ(policy.recordFailure(record).code, kUMErrorAuthenticationFailed);
}

TEST_F(ManagerDaemon, NamesThatCouldLeaveTheirFolderAreRefused) {
    for (const char* name : {"a/b", "a:b", ".", "..", "ada\x01", "", "../etc"}) {
        EXPECT_EQ(code(create(name, "pw")), 2) << name;
        EXPECT_EQ(code(daemon->perform(kUMDeleteUserOperation, Dictionary{{kUMUsernameKey, name}})), 2) << name;
    }
}

TEST_F(ManagerDaemon, SwitchesRecordThemselvesAndSetTheCurrentUser) {
    ASSERT_TRUE(create("ada", "pw"));
    ASSERT_TRUE(daemon->perform(kUMSwitchToUserOperation, Dictionary{{kUMUsernameKey, "ada"}}));
    auto manager = std::make_shared<UMUserManager>(state);
    EXPECT_EQ(manager->currentUser()->name, "ada");
    EXPECT_EQ(code(daemon->perform(kUMDirectSwitchToUserOperation,
                                   Dictionary{{kUMUsernameKey, "ada"}, {kUMPasscodeKey, SecretData::fromString("bad").toData()}})),
              kUMErrorAuthenticationFailed);
    ASSERT_TRUE(daemon->perform(kUMSwitchToLoginUserOperation, {}));
    auto recorded = state->read();
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(recorded->array("Switches"));
    EXPECT_EQ(recorded->array("Switches")->size(), 2u);
    EXPECT_EQ(manager->userForUsername("ada")->uid, 501u);
    EXPECT_FALSE(manager->userForUsername("ADA"));
    ASSERT_TRUE(daemon->perform(kUMDeleteUserOperation, Dictionary{{kUMUsernameKey, "ada"}}));
    EXPECT_FALSE(manager->userExists("ada"));
}

TEST_F(ManagerDaemon, TheUserLimitIsKept) {
    ASSERT_TRUE(state->update([](Dictionary& d) { d.set("MaxNumberOfUsers", 1); }));
    ASSERT_TRUE(create("ada", "pw"));
    EXPECT_EQ(code(create("alan", "pw")), kUMErrorUserLimitReached);
    EXPECT_EQ(code(create("ada", "pw")), 18);
}

}  // namespace
