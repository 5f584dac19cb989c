// The teacher's lock across processes on a fresh root: lockscreenhost shows
// the OrvelleLockScreen bundle that tools/lockscreen-ctl (standing in for
// pupild's lock operation) asks for; the scripted right passcode ends the
// lock, a notice from a third process changes nothing, and the plug-in takes
// the lock away when the tool's process dies.
#include "../../platform/KIP/tests/KIPTestSupport.h"
#include "LockScreenTestSupport.h"

#include "Foundation/TestRunLoop.h"
#include "KIP/SystemNotificationCenter.h"
#include "OrvelleKit/OVKLockScreenHost.h"

#include <gtest/gtest.h>

using lockscreen::test::buildFolder;
using vorn::test::ChildProcess;
using vorn::test::TemporaryRoot;

namespace {

constexpr const char* kBundle = "OrvelleLockScreen";
constexpr const char* kWantsDismissal = "com.quorvin.pupild.lockScreenPluginWantsDismissal";

struct LockScreenProcessTest : ::testing::Test {
    vorn::TestRunLoop loop;
    TemporaryRoot root;
    std::unique_ptr<ChildProcess> host, ctl;

    // For the children only: the plug-in tests of this binary read the test's own notice lines.
    const std::vector<std::string> childSettings{"QT_QPA_PLATFORM=offscreen", "VORN_LOG_LEVEL=error", "VORN_LOG_JOURNAL=0"};
    std::string script(const std::string& text) {
        std::string path = root.path() + "/steps.script";
        EXPECT_TRUE(vorn::writeFileAtomically(path, vorn::Data(text.begin(), text.end()), 0644));
        return path;
    }
    void startCtl(std::vector<std::string> arguments) {
        std::vector<std::string> argv{LOCKSCREEN_CTL, "--root", root.path()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ctl = std::make_unique<ChildProcess>(argv, false, childSettings);
        ASSERT_GT(ctl->pid(), 0);
        ASSERT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: showing the lock as pupild, process " + std::to_string(ctl->pid()));
    }
    void startHost(const std::string& steps = {}) {
        std::vector<std::string> argv{buildFolder() + "/bin/lockscreenhost", "--root", root.path()};
        if (!steps.empty()) argv.insert(argv.end(), {"--script", script(steps)});
        host = std::make_unique<ChildProcess>(argv, true, childSettings);
        ASSERT_GT(host->pid(), 0);
        ASSERT_EQ(host->waitForLine(loop), "lockscreenhost: running as " + std::to_string(host->pid()));
    }
    bool lockFileExists() const { return vorn::fileExists(OVKLockScreenHost::pluginFilePath(kBundle)); }
};

TEST_F(LockScreenProcessTest, TheScriptedRightPasscodeEndsTheLockAndTheHostHidesIt) {
    ASSERT_NO_FATAL_FAILURE(startCtl({"show", "Room 4B", "1234"}));
    // The host is kept running after typing, until this test ends it.
    ASSERT_NO_FATAL_FAILURE(startHost("expect Room 4B\ntype 0000\ntype 1234\nwait 600\n"));
    EXPECT_EQ(host->waitForLine(loop), "lockscreenhost: showing OrvelleLockScreen");
    EXPECT_EQ(host->waitForLine(loop), R"(lockscreenhost: lock "Room 4B", keypad)");
    EXPECT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: orvelleLockScreenVisible YES");
    EXPECT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: orvelleLockScreenVisible NO");
    EXPECT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: the lock was dismissed");
    EXPECT_EQ(ctl->exitStatus(loop), 0);
    EXPECT_EQ(host->waitForLine(loop), "lockscreenhost: released OrvelleLockScreen");
    EXPECT_FALSE(lockFileExists());
}

TEST_F(LockScreenProcessTest, ANoticeFromAThirdProcessChangesNothingAndKillingTheToolRemovesTheLock) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    ASSERT_NO_FATAL_FAILURE(startCtl({"show", "Room 4B", "1234"}));
    EXPECT_EQ(host->waitForLine(loop), "lockscreenhost: showing OrvelleLockScreen");
    EXPECT_EQ(host->waitForLine(loop), R"(lockscreenhost: lock "Room 4B", keypad)");
    EXPECT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: orvelleLockScreenVisible YES");

    // This test process is neither the host nor the plug-in.
    ASSERT_FALSE(vorn::SystemNotificationCenter::shared().post(kWantsDismissal));
    EXPECT_EQ(ctl->waitForLine(loop), std::string("lockscreen-ctl: ignored ") + kWantsDismissal + " from process " +
                                          std::to_string(::getpid()) + ", which is not the lock-screen host");
    EXPECT_TRUE(lockFileExists());
    EXPECT_EQ(ctl->line(), std::nullopt);  // still visible, still running

    ctl->kill();  // SIGKILL: pupild's stand-in ends without a word
    EXPECT_EQ(host->waitForLine(loop), "lockscreenhost: released OrvelleLockScreen");
    EXPECT_FALSE(lockFileExists());
}

TEST_F(LockScreenProcessTest, DismissFromAnotherProcessEndsTheShowingTool) {
    ASSERT_NO_FATAL_FAILURE(startCtl({"show", "Ms Smith"}));
    EXPECT_TRUE(lockFileExists());
    ChildProcess dismiss({LOCKSCREEN_CTL, "--root", root.path(), "dismiss"});
    EXPECT_EQ(dismiss.waitForLine(loop), "lockscreen-ctl: dismissed the lock");
    EXPECT_EQ(dismiss.exitStatus(loop), 0);
    EXPECT_EQ(ctl->waitForLine(loop), "lockscreen-ctl: the lock was dismissed");
    EXPECT_EQ(ctl->exitStatus(loop), 0);
    EXPECT_FALSE(lockFileExists());
    ChildProcess bad({LOCKSCREEN_CTL, "--root", root.path(), "show"});
    EXPECT_EQ(bad.exitStatus(loop), 2);
}

}  // namespace
