// settingshost and lockscreenhost as processes on a fresh root: a bundle
// loads, a missing or broken one fails clearly; the lock host shows the
// teacher's lock that a monitor in this process enables (its notice reaches
// that monitor) and a toy plug-in beside it, hides each when disabled, and
// refuses an activation file that is 0644 or a link.
#include "../../KIP/tests/KIPTestSupport.h"
#include "KIP/SystemNotificationCenter.h"
#include "OrvelleKit/OVKLockScreenHost.h"
#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

using vorn::test::ChildProcess;
using vorn::test::TemporaryRoot;

namespace {

// The build's bin folder: from CTest's environment, else beside this test program.
std::string bin(const std::string& name) {
    if (const char* dir = std::getenv("VORN_TEST_BINARY_DIR")) return std::string(dir) + "/bin/" + name;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    return self.substr(0, self.rfind('/')) + "/../../../bin/" + name;
}

// Only ever a child this test started: never 0 or -1, which would reach other processes.
void terminateChild(pid_t pid) {
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
}

// What the hosts run with here, set for the children only (the test's own log reads its level once).
const std::vector<std::string> kChildSettings{"QT_QPA_PLATFORM=offscreen", "VORN_LOG_LEVEL=error", "VORN_LOG_JOURNAL=0"};

// Runs a program to its end with stdout and stderr together (at most 20 s).
std::pair<int, std::string> run(std::vector<std::string> args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A session of its own: a UI host stays away from the test's terminal and process group.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    auto environment = vorn::testing::childEnvironment(kChildSettings);
    auto envp = vorn::testing::environmentPointers(environment);
    bool spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while (spawned && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid) return {-1, out};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct HostProcessTest : ::testing::Test {
    vorn::TestRunLoop loop;
    TemporaryRoot root;
    std::string script(const std::string& text) {
        std::string path = root.path() + "/steps.script";
        vorn::Data bytes(text.begin(), text.end());
        EXPECT_TRUE(vorn::writeFileAtomically(path, bytes, 0644));
        return path;
    }
};

TEST_F(HostProcessTest, SettingsHostShowsAPaneBundleAndRefusesBrokenOnes) {
    auto [ok, okOut] = run({bin("settingshost"), "--bundle", "UIGallery", "--root", root.path(), "--script",
                            script("expect UI Gallery\ntap Open a Pane\nexpect Locked by Ms Smith\nquit\n")});
    EXPECT_EQ(ok, 0) << okOut;
    struct Case {
        const char* bundle;
        const char* says;
    } cases[] = {
        {"NoSuchPane", "No bundle NoSuchPane is installed."},
        {"BrokenPane", "The bundle's Bundle.plist cannot be read"},
        {"NoLibraryPane", "The bundle's library cannot be loaded"},
        {"NoClassPane", "does not provide its principal class MissingPaneController"},
        {"../settings/UIGallery", "A bundle is named by one plain name component."},
    };
    for (auto& c : cases) {
        auto [status, out] = run({bin("settingshost"), "--bundle", c.bundle, "--root", root.path()});
        EXPECT_EQ(status, 69) << c.bundle << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.bundle << ": " << out;
    }
    auto [failed, failedOut] = run({bin("settingshost"), "--bundle", "UIGallery", "--root", root.path(), "--script",
                                    script("tap Nothing Like This\n")});
    EXPECT_EQ(failed, 1);
    EXPECT_NE(failedOut.find("line 1: nothing named \"Nothing Like This\" is on screen"), std::string::npos) << failedOut;
    EXPECT_EQ(run({bin("settingshost"), "--root", root.path()}).first, 64);
}

struct LockHostTest : HostProcessTest {
    std::unique_ptr<ChildProcess> host;
    vorn::SystemNotificationCenter& center = vorn::SystemNotificationCenter::shared();
    void start() {
        host = std::make_unique<ChildProcess>(std::vector<std::string>{bin("lockscreenhost"), "--root", root.path()}, true, kChildSettings);
        ASSERT_GT(host->pid(), 0) << "cannot start " << bin("lockscreenhost");
        ASSERT_EQ(host->waitForLine(loop), "lockscreenhost: running as " + std::to_string(host->pid()));
    }
    void expectLine(const std::string& line) { EXPECT_EQ(host->waitForLine(loop), line); }
};

TEST_F(LockHostTest, ShowsWhatThePlatformHostEnablesAndItsNoticeReachesAMonitorHere) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(*center.state(OVKLockScreenHostPIDStateName), std::uint64_t(host->pid()));
    auto platformHost = OVKLockScreenHost::platformHost();
    auto monitor = OVKOrvelleLockScreenMonitor_Vorn::make(platformHost, center);
    ASSERT_TRUE(monitor->displayOrvelleLockScreenWithLabel("Ms Smith", "1234"));
    expectLine("lockscreenhost: showing OrvelleLockScreen");
    expectLine(R"(lockscreenhost: lock "Ms Smith", keypad)");
    // The teacher's lock posts its appearance notice from the host's process.
    EXPECT_TRUE(loop.runUntil([&] { return monitor->orvelleLockScreenVisible.get(); }, 10.0));
    ASSERT_TRUE(platformHost->enablePlugin("ToyLockScreen", {{"lockedByLabel", "Ms Smith"}, {"passcode", "1234"}}));
    expectLine("lockscreenhost: showing ToyLockScreen");
    expectLine(R"(lockscreenhost: lock "Ms Smith", keypad)");
    ASSERT_TRUE(platformHost->disablePlugin("ToyLockScreen"));
    expectLine("lockscreenhost: released ToyLockScreen");
    ASSERT_TRUE(monitor->dismissOrvelleLockScreen());
    expectLine("lockscreenhost: released OrvelleLockScreen");
    terminateChild(host->pid());
    EXPECT_EQ(host->exitStatus(loop), 0);
    EXPECT_EQ(*center.state(OVKLockScreenHostPIDStateName), 0u);
}

TEST_F(LockHostTest, RefusesOpenOrLinkedFilesUnentitledBundlesAndASecondHost) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto platformHost = OVKLockScreenHost::platformHost();
    ASSERT_TRUE(platformHost->enablePlugin("ToyLockScreen", {{"passcode", "1234"}}));
    expectLine("lockscreenhost: showing ToyLockScreen");
    expectLine(R"(lockscreenhost: lock "", keypad)");
    std::string file = OVKLockScreenHost::pluginFilePath("ToyLockScreen");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_FALSE(center.post(OVKLockScreenPluginsDidChangeNotification));
    expectLine("lockscreenhost: refused ToyLockScreen: The activation file is not of mode 0600.");
    expectLine("lockscreenhost: released ToyLockScreen");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::string linked = root.path() + "/elsewhere.plist";
    ASSERT_EQ(::rename(file.c_str(), linked.c_str()), 0);
    ASSERT_EQ(::symlink(linked.c_str(), file.c_str()), 0);
    ASSERT_FALSE(center.post(OVKLockScreenPluginsDidChangeNotification));
    expectLine("lockscreenhost: refused ToyLockScreen: The activation file is a symbolic link.");
    ASSERT_TRUE(platformHost->enablePlugin("ToyUnentitledLock", {}));
    expectLine("lockscreenhost: cannot show ToyUnentitledLock: The bundle does not hold "
               "com.quorvin.deckhall.activateawayviewplugins.");
    auto [second, out] = run({bin("lockscreenhost"), "--root", root.path()});
    EXPECT_EQ(second, 1);
    EXPECT_NE(out.find("Another lock-screen host is running."), std::string::npos) << out;
}

TEST_F(LockHostTest, APlugInThatDisablesItselfLosesItsFile) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(OVKLockScreenHost::platformHost()->enablePlugin("ToyLockScreen", {{"disableOnAppear", true}}));
    expectLine("lockscreenhost: showing ToyLockScreen");
    expectLine(R"(lockscreenhost: lock "", no keypad)");
    expectLine("lockscreenhost: released ToyLockScreen");
    EXPECT_FALSE(vorn::fileExists(OVKLockScreenHost::pluginFilePath("ToyLockScreen")));
}

}  // namespace
