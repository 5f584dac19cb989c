// courierq as a process: it refuses root, so it runs here under an
// unprivileged uid (setpriv) on a temporary root that uid owns.
#include "CourierqTestSupport.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/JSON.h"
#include "MessagePersistenceDeliveryInfo.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/testing/UnixSocketState.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "PVUserSyncStakeholder.h"
#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUserManagerService.h"

#include <climits>

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using courierq::testing::draft;
using courierq::testing::messageBody;
using courierq::testing::tagOf;

namespace {

constexpr std::uint32_t kNobody = 65534;

struct Outcome {
    int status = -1;
    std::string output;
};

struct CourierqProcessTest : ::testing::Test {
    courierq::testing::TempFolder root;
    SMTPSink sink;
    std::uint32_t toolUID = ::getuid() == 0 ? kNobody : ::getuid();
    std::string userName = ::getuid() == 0 ? "nobody" : "tester";
    std::shared_ptr<UMUserManagerState> state = std::make_shared<UMUserManagerState>(root.path() + "/system/Library/UserManagement/State.plist");

    void SetUp() override {
        ASSERT_NE(sink.start(root.path() + "/sink-ca.pem"), 0);
        UMUserManagerService service(state);
        ASSERT_TRUE(service.addUser({toolUID, userName, "Tool User", false}));
        ASSERT_TRUE(service.addUser({4242, "other", "Other", false}));
        ASSERT_TRUE(createDirectory(preferencesFolder()));
        writeMailDefaults({});
    }

    std::string preferencesFolder() const { return root.path() + "/users/" + userName + "/Library/Preferences"; }

    void writeMailDefaults(const Dictionary& extra) {
        Dictionary values{{"DeliveryPauseSeconds", 0.0}, {"OutgoingServerTrustAnchors", sink.caFile()}};
        for (const auto& [key, value] : extra) values.set(key, value);
        ASSERT_TRUE(writePropertyListFile(preferencesFolder() + "/com.quorvin.mail.plist", Value(values)));
    }

    std::string mailDirectory() const { return root.path() + "/users/" + userName + "/Library/Mail"; }

    // Queues messages of the given sizes in the tool user's outbox, with their records.
    void queueMessages(const std::vector<std::pair<std::string, std::size_t>>& messages) {
        auto library = *MailLibrary::open(mailDirectory());
        MailAccount account;
        account.identifier = "ada";
        account.smtpURL = sink.url();
        library->addAccount(account);
        for (const auto& [tag, size] : messages) {
            PVLibraryMessage m = draft("ada");
            m.flags = MessageFlags::QueuedForDelivery;
            auto added = *library->addMessage(library->outboxMailbox()->rowID, m, messageBody(tag, size));
            MessageDeliveryInfo info;
            info.setMessageSize(added.size);
            MessagePersistenceDeliveryInfo::setDeliveryInfo(*library, info, added);
        }
    }

    std::size_t outboxCount() {
        auto library = *MailLibrary::open(mailDirectory());
        return library->messagesInMailbox(library->outboxMailbox()->rowID)->size();
    }

    void makeCurrent(bool toolUserIsCurrent) {
        UMUserManagerService(state).setCurrentUser(toolUserIsCurrent ? toolUID : 4242);
    }

    // Runs courierq (as the unprivileged uid when we are root) and collects
    // its standard output, for at most 60 s.
    struct Child {
        pid_t pid = -1;
        int output = -1;
    };

    Outcome run(std::vector<std::string> arguments, bool asRoot = false) { return finish(spawn(std::move(arguments), asRoot)); }

    // launcher: a program that starts courierq in its own place (the service manager's stand-in).
    Child spawn(std::vector<std::string> arguments, bool asRoot = false, std::vector<std::string> launcher = {}) {
        if (::getuid() == 0) {
            std::string command = "chown -R " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " '" + root.path() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        std::string tool = COURIERQ_PATH;
        std::vector<std::string> argv = launcher;
        if (::getuid() == 0 && !asRoot)
            argv.insert(argv.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups"});
        argv.push_back(tool);
        argv.insert(argv.end(), arguments.begin(), arguments.end());

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::setenv("VORN_ROOT", root.path().c_str(), 1);
            ::setenv("VORN_LOG_LEVEL", "error", 1);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        return Child{pid, pipeFds[0]};
    }

    Outcome finish(Child child) {
        pid_t pid = child.pid;
        int pipeFds[1] = {child.output};
        Outcome outcome;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            outcome.output.append(buffer, std::size_t(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        // The output is closed; wait (bounded) for the process itself to end.
        int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, int(std::max<long long>(left, 1000)));
            ::close(pidfd);
        }
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "courierq did not finish in time";
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }
};

}  // namespace

TEST_F(CourierqProcessTest, RefusesToRunAsRoot) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start as root";
    Outcome outcome = run({"--print"}, true);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: must run as a non-root user\n");
}

TEST_F(CourierqProcessTest, HelpAndUnknownOptions) {
    makeCurrent(false);
    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, "usage: courierq [--print] [--run] [--help]\n");
    Outcome bad = run({"--bogus"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "usage: courierq [--print] [--run] [--help]\n");
}

TEST_F(CourierqProcessTest, HelpWorksWithoutAUserManager) {
    std::filesystem::remove_all(root.path() + "/system/Library/UserManagement");
    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, "usage: courierq [--print] [--run] [--help]\n");
}

TEST_F(CourierqProcessTest, PrintListsTheOutboxLargestFirst) {
    queueMessages({{"small", 5 * 1024}, {"large", 2 * 1024 * 1024}, {"medium", 40 * 1024}});
    makeCurrent(true);
    Outcome outcome = run({"--print"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("==== Pending Messages (Sorted by Size) ===="), std::string::npos) << outcome.output;
    auto large = outcome.output.find("message size: 2097152 bytes");
    auto medium = outcome.output.find("message size: 40960 bytes");
    auto small = outcome.output.find("message size: 5120 bytes");
    EXPECT_LT(large, medium);
    EXPECT_LT(medium, small);
    EXPECT_NE(small, std::string::npos);
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(CourierqProcessTest, RunDeliversEverythingAndExitsZero) {
    queueMessages({{"a", 3000}, {"b", 1000}});
    makeCurrent(false);  // inside the sync bubble of a switched-out user
    Outcome outcome = run({"--run"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> tags;
    for (const auto& e : sink.received()) tags.push_back(tagOf(e.data));
    EXPECT_EQ(tags, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(outboxCount(), 0u);
}

TEST_F(CourierqProcessTest, RunWithARefusedMessageExitsWithFailure) {
    queueMessages({{"a", 1000}});
    sink.setReplyForData([](const SMTPSink::Envelope&) { return 451; });
    makeCurrent(false);
    Outcome outcome = run({"--run"});
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_EQ(outboxCount(), 1u);
}

TEST_F(CourierqProcessTest, RunAsTheCurrentUserWithNothingQueuedExitsZero) {
    makeCurrent(true);
    Outcome outcome = run({"--run"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST_F(CourierqProcessTest, RunAsTheCurrentUserAtCriticalFreeSpaceLeavesTheMailAndSaysSo) {
    writeMailDefaults({{"SimulateCriticalFreeSpaceStatus", true}});
    queueMessages({{"a", 1000}});
    makeCurrent(true);
    Outcome outcome = run({"--run"});
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_EQ(sink.attempts(), 0u);
    EXPECT_EQ(outboxCount(), 1u);
}

TEST_F(CourierqProcessTest, ServesTheManagersUploadInsideTheSyncBubble) {
    TestRunLoop loop;
    VornRoot::setPath(root.path());
    char self[PATH_MAX];
    ASSERT_TRUE(::realpath("/proc/self/exe", self));
    ASSERT_TRUE(createDirectory(root.path() + "/system/entitlements"));
    ASSERT_TRUE(writePropertyListFile(root.path() + "/system/entitlements/manager.plist",
                                      Dictionary{{std::string(self), Dictionary{{kUserManagerEntitlement, true}}}}));
    queueMessages({{"a", 1000}, {"b", 2000}});
    makeCurrent(false);

    Child child = spawn({});  // no option: the service waits for the manager
    std::string socket = KIPConnection::socketPath(kCourierqSyncServiceName);
    UMUserManagerService manager(state);
    // Registered: serving its socket and recorded with the manager.
    EXPECT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socket) && !manager.stakeholders().value_or(Array{}).empty(); }, 20.0));

    bool answered = false;
    std::optional<Error> error;
    manager.uploadContent(toolUID, [&](std::optional<Error> e) {
        error = e;
        answered = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return answered; }, 20.0));
    EXPECT_FALSE(error);
    EXPECT_TRUE(loop.runUntil([&] { return sink.received().size() == 2 && manager.openTasks()->empty(); }, 30.0));
    EXPECT_EQ(outboxCount(), 0u);

    ::kill(child.pid, SIGTERM);
    finish(child);
    VornRoot::setPath({});
}

// Started by the service manager for the manager's call: it serves the call
// that woke it and leaves by itself once the sync's processing run is over.
TEST_F(CourierqProcessTest, StartedForItsSocketItServesTheUploadThatWokeItAndLeavesWhenTheRunIsOver) {
    const char* activator = "/usr/bin/systemd-socket-activate";  // Debian's systemd package
    if (::access(activator, X_OK) != 0) GTEST_SKIP() << "systemd-socket-activate is not installed";
    TestRunLoop loop;
    VornRoot::setPath(root.path());
    char self[PATH_MAX];
    ASSERT_TRUE(::realpath("/proc/self/exe", self));
    ASSERT_TRUE(createDirectory(root.path() + "/system/entitlements"));
    ASSERT_TRUE(writePropertyListFile(root.path() + "/system/entitlements/manager.plist",
                                      Dictionary{{std::string(self), Dictionary{{kUserManagerEntitlement, true}}}}));
    makeCurrent(false);
    // An earlier run registered the stakeholder, so the manager knows its service.
    EXPECT_EQ(run({"--print"}).status, 0);
    UMUserManagerService manager(state);
    ASSERT_FALSE(manager.stakeholders().value_or(Array{}).empty());
    queueMessages({{"a", 1000}, {"b", 2000}});

    ASSERT_TRUE(VornRoot::ensureRunFolder());
    const std::string socket = KIPConnection::socketPath(kCourierqSyncServiceName);
    ::unlink(socket.c_str());  // the one the earlier run bound; the service manager's comes in its place
    // Like the unit, the activator passes the root in the environment (it passes on little of its own).
    Child child = spawn({}, false,
                        {activator, "-l", socket, std::string("--fdname=") + kCourierqSyncServiceName, "-E",
                         "VORN_ROOT=" + root.path(), "-E", "VORN_LOG_LEVEL=error"});
    ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(socket); }, 20.0));

    bool answered = false;
    std::optional<Error> error;
    manager.uploadContent(toolUID, [&](std::optional<Error> e) {
        error = e;
        answered = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return answered; }, 20.0));
    EXPECT_FALSE(error) << error->description();
    Outcome outcome = finish(child);  // it ends by itself: no signal is sent
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(sink.received().size(), 2u);
    EXPECT_EQ(outboxCount(), 0u);
    EXPECT_TRUE(manager.openTasks()->empty());
    VornRoot::setPath({});
}
