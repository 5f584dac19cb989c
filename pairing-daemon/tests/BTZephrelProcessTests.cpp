// The BTZephrel program itself, started the way the service manager starts it:
// a fresh root, a launch event on the command line, and its exit status.
#include "Foundation/VornRoot.h"
#include "KIP/KIPLaunchEvents.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it had to be killed
    std::string output;
};

class ProgramTest : public ::testing::Test {
public:
    std::filesystem::path root;

    ProgramTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "btzephrel-XXXXXX").string();
        root = mkdtemp(pattern.data());
        ::setenv("VORN_LOG_LEVEL", "info", 1);  // the program's info lines are read below
    }
    ~ProgramTest() override { std::filesystem::remove_all(root); }

    void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Runs the program with the arguments; at most 20 s, then it is killed.
    ProgramRun run(std::vector<std::string> args) {
        std::vector<std::string> full{BTZEPHREL_PATH, "--root", (root / "vorn").string()};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string log = (root / "output.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ProgramRun result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd p{pidfd, POLLIN, 0};
        bool ended = pidfd >= 0 && poll(&p, 1, 20000) == 1;
        if (!ended) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (pidfd >= 0) close(pidfd);
        if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        result.output = text.str();
        return result;
    }
};

constexpr const char* kLaunch = "com.quorvin.qap.BTPairingLaunch";

constexpr const char* kPairingScenario =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
    "<key>Peripherals</key><array><dict>"
    "<key>Identifier</key><string>6F1C2B3A-1111-4222-8333-444455556666</string>"
    "<key>Name</key><string>Dock</string><key>LocalName</key><string>0A0B0C</string>"
    "<key>Passkey</key><integer>123456</integer></dict></array>"
    "<key>Accessories</key><array><dict><key>ConnectionID</key><integer>17</integer>"
    "<key>AccessoryID</key><string>0102030A0B0C</string></dict></array>"
    "<key>AlertResponse</key><string>approve</string></dict></plist>";

// A simulated service in a process of its own, ready once it printed its first
// line; stopped (by pid) on destruction.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // It prints one line once it listens; wait at most 10 s.
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
            char buffer[128];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        ready_ = line.find(": ") != std::string::npos;
    }
    ~ServiceProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = 0;
    bool ready_ = false;
};

TEST_F(ProgramTest, LaunchEventWithNoAccessory_ExitsCleanly) {
    write(root / "empty.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
          "<key>BluetoothState</key><integer>5</integer></dict></plist>");
    ProgramRun r = run({"--simulate", (root / "empty.plist").string(), "--launch-event", kLaunch});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("No accessories left to process"), std::string::npos) << r.output;
}

TEST_F(ProgramTest, LaunchEventWaitingInTheStream_IsHandledAtStart) {
    write(root / "empty.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict></dict></plist>");
    vorn::VornRoot::setPath((root / "vorn").string());
    auto posted = vorn::KIPLaunchEvents::post(vorn::kKIPNotificationMatchingStream, {{vorn::kKIPLaunchEventNameKey, kLaunch}});
    vorn::VornRoot::setPath("");
    ASSERT_EQ(posted, std::nullopt);
    ProgramRun r = run({"--simulate", (root / "empty.plist").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("No accessories left to process"), std::string::npos) << r.output;
}

TEST_F(ProgramTest, NoBluetoothStack_ExitsWithZero) {
    ProgramRun r = run({"--bluetooth-bus", "none", "--launch-event", kLaunch});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Skylace is not supported - exiting"), std::string::npos) << r.output;
}

TEST_F(ProgramTest, DeviceWithoutAccessoryPairing_ExitsWithOne) {
    write(root / "vorn/system/Library/Preferences/com.quorvin.devicecapabilities.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
          "<key>AccessoryBluetoothPairing</key><false/></dict></plist>");
    ProgramRun r = run({"--bluetooth-bus", "none", "--launch-event", kLaunch});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Ignoring request to pair unsupported device"), std::string::npos) << r.output;
}

TEST_F(ProgramTest, ScriptedPairing_StoredAndPrinted) {
    write(root / "pair.plist", kPairingScenario);
    ProgramRun r = run({"--simulate", (root / "pair.plist").string(), "--launch-event", kLaunch});
    ASSERT_EQ(r.status, 0) << r.output;
    ProgramRun printed = run({"--print-paired"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_NE(printed.output.find("accessory 0102030A0B0C paired with peripheral 6F1C2B3A-1111-4222-8333-444455556666"),
              std::string::npos)
        << printed.output;
}

struct ServicesCase {
    const char* name;
    bool accessoryServiceEntitled;
    const char* alertAnswer;
    bool paired;
    const char* logLine;
};

class ServicesOverKIP : public ProgramTest, public ::testing::WithParamInterface<ServicesCase> {};

// Three processes: the accessory service, the alert service and the daemon.
TEST_P(ServicesOverKIP, PairsOnlyWithTheEntitledServiceAndTheUsersConsent) {
    auto entry = [](const char* path, const char* entitlement, bool granted) {
        return std::string("<key>") + std::filesystem::canonical(path).string() + "</key><dict>" +
               (granted ? std::string("<key>") + entitlement + "</key><true/>" : std::string()) + "</dict>";
    };
    write(root / "vorn/system/entitlements/services.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" +
              entry(QAP_ACCESSORY_SIM_PATH, "com.quorvin.qap.accessory-service", GetParam().accessoryServiceEntitled) +
              entry(SYSTEM_ALERT_SIM_PATH, "com.quorvin.systemalert.service", true) + "</dict></plist>");
    write(root / "pair.plist", kPairingScenario);
    ServiceProcess alerts({SYSTEM_ALERT_SIM_PATH, "--root", (root / "vorn").string(), "--respond", GetParam().alertAnswer});
    ASSERT_TRUE(alerts.ready());
    ServiceProcess accessories({QAP_ACCESSORY_SIM_PATH, "--root", (root / "vorn").string(), "--scenario", (root / "pair.plist").string()});
    ASSERT_TRUE(accessories.ready());
    // The accessory service posted the launch event; the daemon takes it from the stream.
    ProgramRun r = run({"--simulate", (root / "pair.plist").string(), "--accessory-service", "com.quorvin.qap.accessoryd",
                        "--alert-service", "com.quorvin.systemalertd"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(GetParam().logLine), std::string::npos) << r.output;
    ProgramRun printed = run({"--print-paired"});
    EXPECT_EQ(printed.output.find("accessory 0102030A0B0C paired with peripheral") != std::string::npos, GetParam().paired)
        << r.output << printed.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServicesOverKIP,
    ::testing::Values(ServicesCase{"Approved", true, "approve", true, "Accepting pairing to accessory"},
                      ServicesCase{"Declined", true, "decline", false, "Failing pairing upon user rejection"},
                      ServicesCase{"AccessoryServiceNotEntitled", false, "approve", false, "Refusing com.quorvin.qap.accessoryd peer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, BadScenarioOrArgument_ExitsWithTwo) {
    write(root / "bad.plist", "not a property list");
    EXPECT_EQ(run({"--simulate", (root / "bad.plist").string()}).status, 2);
    EXPECT_EQ(run({"--no-such-option"}).status, 2);
}

}  // namespace
