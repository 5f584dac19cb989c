// Flashnook as a process: headless on a fresh root it shows its first
// preview, and SIGTERM ends it with 0 through the background path.
#include "Foundation/FileUtilities.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct FlashnookProcessTest : ::testing::Test {
    vorn::RunLoop loop;  // the child runs on real time; waits are bounded
    fs::path root = fs::temp_directory_path() / ("fn-process-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path log = root / "stderr.log";
    pid_t child = -1;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        fs::remove_all(root);
    }
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{FLASHNOOK_BINARY, "--root", (root / "vorn").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Under the sanitizers: fontconfig keeps its caches to the end of a Qt process.
        std::string suppressions = (root / "lsan.supp").string();
        std::ofstream(suppressions) << "leak:libfontconfig.so\n";
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            unsetenv("DISPLAY");
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("VORN_USER", "tester", 1);
            setenv("VORN_LOG_JOURNAL", "0", 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    std::string output() {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // At most 20 s of real time each.
    bool waitForOutput(const std::string& text) {
        return loop.runUntil([&] { return output().find(text) != std::string::npos || exited(); }, 20.0) &&
               output().find(text) != std::string::npos;
    }
    int waitForExit() {
        loop.runUntil([&] { return exited(); }, 20.0);
        return exitCode;
    }
    bool exited() {
        if (child <= 0) return true;
        int status;
        if (waitpid(child, &status, WNOHANG) != child) return false;
        child = -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    int exitCode = -1;
};

}  // namespace

TEST_F(FlashnookProcessTest, HeadlessShowsItsFirstPreviewAndLeavesOnSIGTERM) {
    start();
    ASSERT_TRUE(waitForOutput("First preview frame shown")) << output();
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(waitForExit(), 0) << output();
    auto prefs = vorn::readPropertyListFile(
        (root / "vorn/users/tester/Library/Preferences/com.quorvin.Flashnook.plist").string());
    ASSERT_TRUE(prefs) << output();
    auto date = prefs->asDictionary() ? prefs->asDictionary()->data("Last Active Date") : std::nullopt;
    ASSERT_TRUE(date);
    auto value = vorn::KeyedUnarchiver::unarchivedValue(*date);
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->asDate());
}

TEST_F(FlashnookProcessTest, MissingFileSourceIsLoggedAndTheProcessGoesOn) {
    start({"--camera", "1=file:" + (root / "missing.avi").string()});
    ASSERT_TRUE(waitForOutput("failed")) << output();
    EXPECT_NE(output().find("Capture source file:"), std::string::npos);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(waitForExit(), 0) << output();
}

TEST_F(FlashnookProcessTest, BadOptionsAreRefused) {
    start({"--camera", "1=gopher:x"});
    EXPECT_EQ(waitForExit(), 64);
    EXPECT_NE(output().find("Bad camera source"), std::string::npos) << output();
}

TEST_F(FlashnookProcessTest, RunTestPresentEffectGridPrintsItsFinishAndExitsZero) {
    start({"--run-test", "PresentEffectGrid"});
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_NE(output().find("Started test PresentEffectGrid"), std::string::npos) << output();
    EXPECT_NE(output().find("Finished sub-test animation of PresentEffectGrid in "), std::string::npos) << output();
    EXPECT_NE(output().find("Finished test PresentEffectGrid in "), std::string::npos) << output();
}

TEST_F(FlashnookProcessTest, RunTestWithoutANameIsRefused) {
    start({"--run-test"});
    EXPECT_EQ(waitForExit(), 64);
    EXPECT_NE(output().find("--run-test needs a test name"), std::string::npos) << output();
}
