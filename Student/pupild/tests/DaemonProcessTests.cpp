// pupild as a process on a fresh root: the access entitlement gets a task
// session, a peer without it is refused, SIGTERM ends it with status 15.
#include "OVKEmptyRequestStandIn.h"

#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"

#include <gtest/gtest.h>

#include <climits>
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

std::string ownExecutable() {
    char path[PATH_MAX];
    return ::realpath("/proc/self/exe", path) ? path : "";
}

class DaemonProcess : public ::testing::Test {
protected:
    std::string root;
    pid_t pid = -1;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-process-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/system/entitlements");
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(build, nullptr);
        std::string daemon = std::string(build) + "/Student/pupild/pupild";
        std::string log = root + "/pupild.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char* argv[] = {daemon.c_str(), "--root", root.c_str(), nullptr};
        ASSERT_EQ(::posix_spawn(&pid, daemon.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::string socket = root + "/run/com.quorvin.pupild";
        ASSERT_TRUE(loop.runUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }, 10.0));
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }

    void grant(bool access) {
        vorn::Dictionary rights;
        if (access) rights.set("com.quorvin.pupild-access", true);
        else rights.set("com.quorvin.pupild.configuration", false);
        vorn::Dictionary registry{{ownExecutable(), rights}};
        auto bytes = vorn::PropertyList::encode(registry, vorn::PropertyListFormat::XML);
        ASSERT_TRUE(bytes);
        std::ofstream(root + "/system/entitlements/tests.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }

    std::shared_ptr<QNDOperation> sendEmptyRequest() {
        auto transport = QNDKIPTransport::connectToPath(root + "/run/com.quorvin.pupild");
        EXPECT_TRUE(transport);
        if (!transport) return nullptr;
        client = QNDClientSession::make();
        client->connect(*transport);
        auto operation = client->enqueuedOperationForRequest(std::make_shared<OVKEmptyRequest>());
        EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
        return operation;
    }

    std::optional<int> waitForExit() {
        int status = 0;
        bool exited = false;
        loop.runUntil([&] { return exited = exited || ::waitpid(pid, &status, WNOHANG) == pid; }, 10.0);
        if (!exited) return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log() {
        std::ifstream in(root + "/pupild.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    vorn::TestRunLoop loop;
    std::shared_ptr<QNDClientSession> client;
};

TEST_F(DaemonProcess, AnswersAPeerHoldingTheAccessEntitlementAndEndsOnSigterm) {
    grant(true);
    auto operation = sendEmptyRequest();
    ASSERT_TRUE(operation);
    EXPECT_FALSE(operation->error()) << operation->error()->description();
    client->invalidate();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitForExit(), 15);
    EXPECT_NE(log().find("SIGTERM received, cleaning up."), std::string::npos);
}

TEST_F(DaemonProcess, RefusesAPeerWithoutTheAccessEntitlement) {
    grant(false);
    auto operation = sendEmptyRequest();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->error());
    EXPECT_NE(log().find("lacks a valid entitlement"), std::string::npos);
}

}  // namespace
