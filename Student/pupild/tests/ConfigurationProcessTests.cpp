// pupild as a process on a fresh root, called the way the login window calls
// it, from a shell: kipctl holding (or lacking) the configuration entitlement.
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/testing/UnixSocketState.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class ConfigurationProcess : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root, build;
    pid_t daemon = -1;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-config-process-XXXXXX";
        root = ::mkdtemp(pattern);
        const char* folder = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(folder, nullptr);
        build = folder;
        ::setenv("VORN_USER", "student", 1);
        ::setenv("VORN_LOG_LEVEL", "info", 1);  // the daemon's info lines are read below
    }
    void TearDown() override {
        stopDaemon();
        std::filesystem::remove_all(root);
    }

    pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
        pid_t child = vorn::testing::spawnChild(arguments, {.in = {}, .out = out, .err = err, .appendErrors = false});
        EXPECT_GT(child, 0) << arguments.front();
        return child;
    }
    std::optional<int> waitForExit(pid_t& child, double seconds = 20.0) {
        return puptest::waitForChildExit(loop, child, seconds);
    }
    void startDaemon() {
        const std::string socket = root + "/run/com.quorvin.pupild";
        std::filesystem::remove(socket);
        daemon = spawn({build + "/Student/pupild/pupild", "--root", root}, root + "/pupild.out", root + "/pupild.log");
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socket); }, 10.0));
    }
    void stopDaemon() {
        if (daemon <= 0) return;
        ::kill(daemon, SIGTERM);
        waitForExit(daemon);
    }
    std::string kipctl() const { return build + "/tools/kipctl/kipctl"; }
    void entitleKipctl(bool configuration) {
        char path[PATH_MAX];
        ASSERT_NE(::realpath(kipctl().c_str(), path), nullptr);
        ASSERT_TRUE(vorn::createDirectory(root + "/system/entitlements"));
        vorn::Dictionary rights;
        if (configuration) rights.set("com.quorvin.pupild.configuration", true);
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/entitlements/kipctl.plist",
                                                vorn::Value(vorn::Dictionary{{path, vorn::Value(rights)}})));
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs kipctl; the exit status and what it printed.
    std::pair<std::optional<int>, std::string> call(std::vector<std::string> arguments) {
        std::vector<std::string> argv = {kipctl(), "--root", root, "--timeout", "10", "call", "com.quorvin.pupild"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t child = spawn(argv, root + "/kipctl.out", root + "/kipctl.err");
        auto status = waitForExit(child);
        return {status, read(root + "/kipctl.out") + read(root + "/kipctl.err")};
    }
};

TEST_F(ConfigurationProcess, TheLoginWindowsCallsFromAShellReachTheStoresAndSurviveARestart) {
    entitleKipctl(true);
    startDaemon();
    auto [status, out] = call({"setConfiguration", "configuration.kOVKEDUOrganizationUUIDKey=6A1B1A7E-0000-4000-8000-000000000001"});
    ASSERT_EQ(status, 0) << out;
    std::tie(status, out) = call({"setActiveStudentIdentifier", "identifier=ada"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(read(root + "/pupild.log").find("Setting student identifier to ada"), std::string::npos);
    std::tie(status, out) = call({"fetchConfigurationType"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"configurationType\""), std::string::npos) << out;
    std::tie(status, out) = call({"fetchAdHocConfiguration"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("kOVKAdHocConfigurationAutoAssistModifiableKey"), std::string::npos) << out;
    EXPECT_TRUE(vorn::fileExists(root + "/system/Library/StudentConfiguration.plist"));

    stopDaemon();
    startDaemon();
    std::tie(status, out) = call({"fetchConfiguration"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("6A1B1A7E-0000-4000-8000-000000000001"), std::string::npos) << out;
}

TEST_F(ConfigurationProcess, AShellWithoutTheEntitlementIsRefused) {
    entitleKipctl(false);
    startDaemon();
    auto [status, out] = call({"fetchConfiguration"});
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(loop.runUntil([&] { return read(root + "/pupild.log").find("lacks a valid entitlement") != std::string::npos; }, 10.0));
}

}  // namespace
