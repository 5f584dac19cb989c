// The fixture of the login window's process tests: a fresh root, the
// programs of the build folder with their entitlements, children started and
// stopped by pid, tools run to their exit, and a poll of another process's work.
#pragma once

#include "Foundation/testing/ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Lobby/LobbyKit.h"
#include "OrvelleKit/OVKConstants.h"
#include "DoorveyTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dvytest {

class DoorveyProcess : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root, build;
    std::map<std::string, pid_t> running;  // name -> pid
    int runs = 0;

    void SetUp() override {
        char pattern[] = "/tmp/doorvey-process-XXXXXX";
        root = ::mkdtemp(pattern);
        const char* folder = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(folder, nullptr);
        build = folder;
        ::setenv("VORN_USER", "student", 1);
        ::setenv("VORN_LOG_JOURNAL", "0", 1);
        // The children's info lines are what these tests read.
        ::setenv("VORN_LOG_LEVEL", "info", 1);
    }
    void TearDown() override {
        for (auto& [name, pid] : running) stop(pid);
        std::filesystem::remove_all(root);
    }

    std::string program(const std::string& name) const {
        static const std::map<std::string, std::string> paths = {
            {"Doorvey", "/login-window/Doorvey"}, {"lobbyd", "/platform/hosts/lobbyd/lobbyd"},
            {"usermanagerd", "/platform/hosts/usermanagerd/usermanagerd"}, {"lobbyctl", "/tools/lobbyctl/lobbyctl"},
            {"pupild", "/Student/pupild/pupild"}, {"kipctl", "/tools/kipctl/kipctl"},
            {"deckhallctl", "/tools/deckhallctl/deckhallctl"}};
        char resolved[PATH_MAX];
        const std::string path = build + paths.at(name);
        return ::realpath(path.c_str(), resolved) ? resolved : path;
    }
    pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err,
                const std::string& in = "/dev/null") {
        pid_t child = vorn::testing::spawnChild(arguments, {.in = in, .out = out, .err = err, .appendErrors = true});
        EXPECT_GT(child, 0) << arguments.front();
        return child;
    }
    std::optional<int> waitForExit(pid_t& child, double seconds = 20.0) {
        return vorn::testing::waitForChildExit(loop, child, seconds);
    }
    void stop(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        waitForExit(pid);
    }
    void stop(const std::string& name) { stop(running[name]); }

    void entitle(const std::map<std::string, std::vector<std::string>>& rights) {
        vorn::Dictionary registry;
        for (const auto& [name, list] : rights) {
            vorn::Dictionary r;
            for (const auto& right : list) r.set(right, true);
            registry.set(program(name), r);
        }
        ASSERT_TRUE(vorn::createDirectory(root + "/system/entitlements"));
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/entitlements/doorvey-test.plist", vorn::Value(registry)));
    }
    void entitleAll(bool lobbydIsService = true) {
        std::vector<std::string> lobbyd;
        if (lobbydIsService) lobbyd.push_back(LYServiceEntitlement);
        entitle({{"Doorvey", {LYDoorveyEntitlement, LYClientEntitlement, "com.quorvin.pupild.configuration", "com.quorvin.usermanager.loginwindow"}},
                 {"lobbyd", lobbyd},
                 {"usermanagerd", {"com.quorvin.usermanager.manager"}},
                 {"pupild", {"com.quorvin.pupild.daemon"}},
                 {"kipctl", {"com.quorvin.pupild.configuration"}},
                 {"lobbyctl", {LYClientEntitlement, "com.quorvin.usermanager.loginwindow"}}});
    }
    std::string log(const std::string& name) const { return read(root + "/" + name + ".log"); }
    void start(const std::string& name, const std::string& socket = {}, std::vector<std::string> extra = {}) {
        if (!socket.empty()) std::filesystem::remove(root + "/run/" + socket);
        std::vector<std::string> argv = {program(name), "--root", root};
        argv.insert(argv.end(), extra.begin(), extra.end());
        running[name] = spawn(argv, root + "/" + name + ".out", root + "/" + name + ".log");
        if (!socket.empty()) {
            ASSERT_TRUE(loop.runUntil([&] { return accepts(root + "/run/" + socket); }, 15.0)) << name << log(name);
        }
    }
    // The socket file appears at bind(), a moment before the service listens: connect to know.
    static bool accepts(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs a tool; its exit status and what it printed.
    std::pair<std::optional<int>, std::string> run(const std::string& tool, std::vector<std::string> arguments,
                                                   const std::string& input = {}) {
        const std::string n = std::to_string(++runs);
        std::vector<std::string> argv = {program(tool), "--root", root};
        if (tool == "kipctl" || tool == "lobbyctl") argv.insert(argv.end(), {"--timeout", "15"});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string in = root + "/stdin" + n;
        std::ofstream(in) << input << "\n";
        pid_t child = spawn(argv, root + "/tool" + n + ".out", root + "/tool" + n + ".err", in);
        auto status = waitForExit(child);
        return {status, read(root + "/tool" + n + ".out") + read(root + "/tool" + n + ".err")};
    }
    bool eventually(const std::function<bool()>& condition, double seconds = 15.0) {
        return loop.runUntil([&] {
            if (condition()) return true;
            ::usleep(20000);  // another process's work, not our clock: poll gently
            return false;
        }, seconds);
    }
    // Every file under the root but the tools' own standard input and the window's input scripts.
    bool anyFileHolds(const std::string& text) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with("stdin") || entry.path().extension() == ".script")
                continue;
            if (read(entry.path().string()).find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool checkedIn() { return run("lobbyctl", {"status"}).first == 0; }
    std::string rosterFile() const { return root + "/system/Containers/com.quorvin.Doorvey/Library/Doorvey/Roster/ClassRoster.plist"; }
    void handOverRoster() {
        const std::string file = root + "/roster.plist";
        ASSERT_TRUE(vorn::writePropertyListFile(file, vorn::Value(dvytest::rosterProfile())));
        auto [status, out] = run("lobbyctl", {"save-configuration", file});
        ASSERT_EQ(status, 0) << out;
    }
};

}  // namespace dvytest
