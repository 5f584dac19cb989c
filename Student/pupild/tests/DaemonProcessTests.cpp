// pupild as a process on a fresh root: the access entitlement gets a task
// session, a peer without it is refused, SIGTERM ends it with status 15.
#include "OrvelleKit/OVKEmptyRequest.h"

#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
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
        buildFolder = build;
    }

    pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = -1;
        EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    static bool accepts(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            ::close(fd);
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    void startDaemon() {
        pid = spawn({buildFolder + "/Student/pupild/pupild", "--root", root}, "", root + "/pupild.log");
        std::string socket = root + "/run/com.quorvin.pupild";
        // The socket file appears at bind(), before listen(): wait until it takes a connection.
        ASSERT_TRUE(loop.runUntil([&] { return accepts(socket); }, 10.0));
    }

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }

    void grant(bool access) {
        vorn::Dictionary rights;
        if (access) rights.set("com.quorvin.pupild-access", true);
        else rights.set("com.quorvin.pupild.configuration", false);
        writePlist(root + "/system/entitlements/tests.plist", vorn::Dictionary{{ownExecutable(), rights}});
    }

    std::shared_ptr<QNDOperation> sendEmptyRequest() {
        vorn::VornRoot::setPath(root);
        client = QNDClientSession::make();
        client->connect(QNDKIPTransport::connectToService("com.quorvin.pupild"));
        auto operation = client->enqueuedOperationForRequest(std::make_shared<OVKEmptyRequest>());
        EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
        return operation;
    }

    std::optional<int> waitForExit(pid_t& child, double seconds = 10.0) {
        return puptest::waitForChildExit(loop, child, seconds);
    }
    std::optional<int> waitForExit() { return waitForExit(pid); }

    std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string log() { return read(root + "/pupild.log"); }

    void writePlist(const std::string& path, const vorn::Dictionary& dictionary) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        auto bytes = vorn::PropertyList::encode(dictionary, vorn::PropertyListFormat::XML);
        ASSERT_TRUE(bytes);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }

    std::string buildFolder;

    vorn::TestRunLoop loop;
    std::shared_ptr<QNDClientSession> client;
};

TEST_F(DaemonProcess, AnswersAPeerHoldingTheAccessEntitlementAndEndsOnSigterm) {
    startDaemon();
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
    startDaemon();
    grant(false);
    auto operation = sendEmptyRequest();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->error());
    EXPECT_NE(log().find("lacks a valid entitlement"), std::string::npos);
}

TEST_F(DaemonProcess, JoinsTheInstructorsClassAndRefusesItsLocalOnlyRequest) {
    const std::string organization = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::string course = organization + ":002A";
    const std::string tool = buildFolder + "/tools/orvelle-instructor/orvelle-instructor";
    const std::int64_t port = 40000 + ::getpid() % 20000;
    writePlist(root + "/system/Library/Preferences/com.quorvin.OrvelleKit.plist",
               {{"ClassSessionBeaconAddress", "127.0.0.1"}, {"ClassSessionBeaconPort", port},
                {"ClassSessionBeaconInterval", 0.2}});
    auto exporter = spawn({tool, "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                           "--export-certificate", root + "/teacher.pem", "--wait", "0.1"},
                          root + "/export.out", root + "/export.err");
    waitForExit(exporter);
    auto certificate = read(root + "/teacher.pem");
    ASSERT_NE(certificate.find("BEGIN CERTIFICATE"), std::string::npos);
    auto user = [](const char* id) { return vorn::Dictionary{{"kOVKEDUUserIdentifierKey", id}, {"kOVKEDUUserNameKey", id}}; };
    vorn::Dictionary group{{"kOVKEDUGroupNameKey", "Physics"},
                           {"kOVKEDUGroupBeaconIDKey", std::int64_t(42)},
                           {"kOVKEDUGroupLeaderIdentifiersKey", vorn::Array{"Ms Smith"}},
                           {"kOVKEDUGroupMemberIdentifiersKey", vorn::Array{"student1"}}};
    vorn::Dictionary profile{{"kOVKEDUOrganizationUUIDKey", organization},
                             {"kOVKEDUSingleUserIdentifierKey", "student1"},
                             {"kOVKEDUUsersKey", vorn::Array{user("student1"), user("Ms Smith")}},
                             {"kOVKEDUGroupsKey", vorn::Array{group}}};
    writePlist(root + "/system/Library/PupildStandInConfiguration.plist",
               {{"Supervised", true}, {"AnchorCertificates", vorn::Array{certificate}}, {"Profile", profile}});
    startDaemon();

    auto teacher = spawn({tool, "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                          "--wait", "20", "OVKEmptyRequest", "OVKFetchConfigurationTypeRequest"},
                         root + "/teacher.out", root + "/teacher.err");
    EXPECT_EQ(waitForExit(teacher, 30.0), 0) << read(root + "/teacher.err");
    auto out = read(root + "/teacher.out");
    EXPECT_NE(out.find(R"("event":"result","index":0,"request":"OVKEmptyRequest")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("code":403)"), std::string::npos) << out;
    EXPECT_NE(log().find("Refusing OVKFetchConfigurationTypeRequest from remote session"), std::string::npos) << log();
}

}  // namespace
