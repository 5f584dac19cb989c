// pupild launched on demand: the service manager (systemd-socket-activate,
// which needs no running systemd) holds the socket and starts the daemon for
// the first client; the daemon reports ready only once it listens.
#include "OrvelleKit/OVKEmptyRequest.h"

#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPSocket.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"

#include "ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kService = "com.quorvin.pupild";

// Debian's systemd package installs it here.
constexpr const char* kSocketActivate = "/usr/bin/systemd-socket-activate";

class DaemonLaunchOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pupild-ondemand-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/system/entitlements");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(build, nullptr);
        pupild = std::string(build) + "/Student/pupild/pupild";
        vorn::VornRoot::setPath(root);
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (client) client->invalidate();
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }

    void spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = root + "/pupild.log";
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv, envp;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (const auto& e : extraEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    void grant(bool access) {
        char self[PATH_MAX];
        ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
        vorn::Dictionary rights;
        rights.set(access ? "com.quorvin.pupild-access" : "com.quorvin.pupild.configuration", access);
        auto bytes = vorn::PropertyList::encode(vorn::Dictionary{{self, rights}}, vorn::PropertyListFormat::XML);
        ASSERT_TRUE(bytes);
        std::ofstream(root + "/system/entitlements/tests.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }

    std::shared_ptr<QNDOperation> sendEmptyRequest() {
        client = QNDClientSession::make();
        client->connect(QNDKIPTransport::connectToService(kService));
        auto operation = client->enqueuedOperationForRequest(std::make_shared<OVKEmptyRequest>());
        EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
        return operation;
    }

    std::string log() {
        std::ifstream in(root + "/pupild.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    vorn::TestRunLoop loop;
    std::string root;
    std::string pupild;
    pid_t pid = -1;
    std::shared_ptr<QNDClientSession> client;
};

TEST_F(DaemonLaunchOnDemand, TheFirstClientStartsItOnTheInheritedSocketAndOnlyTheEntitledOneIsServed) {
    if (::access(kSocketActivate, X_OK) != 0) GTEST_SKIP() << "systemd-socket-activate is not installed (Debian package systemd)";
    struct Case {
        bool access;
        bool answered;
        const char* logged;
    };
    for (const Case& c : {Case{true, true, "Listening on com.quorvin.pupild (socket of the service manager)"},
                          Case{false, false, "lacks a valid entitlement"}}) {
        SCOPED_TRACE(c.access ? "with the access entitlement" : "without it");
        grant(c.access);
        const std::string socket = root + "/run/" + kService;
        // The activator passes on only the environment it is told to; the daemon's info lines are read below.
        spawn({kSocketActivate, "-l", socket, std::string("--fdname=") + kService, "-E", "VORN_LOG_LEVEL=info", pupild,
               "--root", root});
        // The file exists from bind on; a connection is taken only once the activator listens.
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socket); }, 10.0));
        // The daemon is not running yet: this request is what starts it.
        auto operation = sendEmptyRequest();
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->error().has_value(), !c.answered);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        client->invalidate();
        // The activator became the daemon: the same process ends on SIGTERM with its status.
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(puptest::waitForChildExit(loop, pid, 10.0), 15);
        std::filesystem::remove(socket);
    }
}

TEST_F(DaemonLaunchOnDemand, TellsTheServiceManagerItIsReadyOnlyOnceItListens) {
    const std::string notifyPath = root + "/notify";
    auto notify = vorn::KIPSocket::bindDatagram(notifyPath);
    ASSERT_TRUE(notify.has_value());
    grant(true);
    spawn({pupild, "--root", root}, {"NOTIFY_SOCKET=" + notifyPath});
    std::string message;
    ASSERT_TRUE(loop.runUntil([&] {
        char buffer[256];
        if (ssize_t n = ::recv(notify->fd(), buffer, sizeof buffer, MSG_DONTWAIT); message.empty() && n > 0)
            message.assign(buffer, std::size_t(n));
        return !message.empty();
    }, 10.0)) << log();
    EXPECT_EQ(message, "READY=1");
    // Ready means listening: a client connecting right now is served.
    EXPECT_TRUE(vorn::KIPSocket::connectStream(root + "/run/" + kService).has_value());
    auto operation = sendEmptyRequest();
    ASSERT_TRUE(operation);
    EXPECT_FALSE(operation->error().has_value());
}

}  // namespace
