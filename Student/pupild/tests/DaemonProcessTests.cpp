// pupild as a process on a fresh root: the access entitlement gets a task
// session, a peer without it is refused, SIGTERM ends it with status 15.
#include "OVKConfigurationRequestsStandIn.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchControlGroupIdentifiersRequest.h"
#include "OrvelleKit/OVKFetchControlGroupIdentifiersResultObject.h"
#include "OrvelleKit/OVKJoinControlGroupRequest.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKLeaveControlGroupsRequest.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Foundation/testing/UnixSocketState.h"
#include "KIP/KIPConnection.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"
#include "Users/UMUserManagerService.h"
#include "Users/UMUserManagerState.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

extern char** environ;

namespace {

// A loopback UDP port nobody holds right now, for the beacons.
std::int64_t freeUDPPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::int64_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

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
        ::setenv("VORN_LOG_LEVEL", "info", 1);  // the daemon's info lines are read below
        std::filesystem::create_directories(root + "/system/entitlements");
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(build, nullptr);
        buildFolder = build;
    }

    pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
        pid_t child = vorn::testing::spawnChild(arguments, {.in = {}, .out = out, .err = err, .appendErrors = false});
        EXPECT_GT(child, 0) << arguments.front();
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
        // The socket file appears at bind(), before listen(): wait until it takes a connection, or the
        // daemon ends.
        bool ended = false;
        loop.runUntil([&] { return (ended = ::waitpid(pid, nullptr, WNOHANG) == pid) || accepts(socket); }, 10.0);
        if (ended) pid = -1;
        ASSERT_FALSE(ended) << "pupild ended at start: " << log();
        ASSERT_TRUE(accepts(socket)) << log();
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

    // A managed class whose instructor ("Ms Smith") the student's daemon trusts; beacons on loopback. Device
    // management's part is played by orvelle-profile: the supervised device, the teacher's anchor and the
    // student's identity; the profile itself goes in through the configuration interface once the daemon runs.
    void setUpClassWithInstructor() {
        const std::int64_t port = freeUDPPort();
        writePlist(root + "/system/Library/Preferences/com.quorvin.OrvelleKit.plist",
                   {{"ClassSessionBeaconAddress", "127.0.0.1"}, {"ClassSessionBeaconPort", port},
                    {"ClassSessionBeaconInterval", 0.2}});
        auto exporter = spawn({instructorTool(), "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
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
        writePlist(root + "/system/Library/ManagedConfiguration/DeviceState.plist", {{"Supervised", true}});
        writePlist(root + "/class.plist", profile);
        auto installer = spawn({buildFolder + "/tools/orvelle-profile/orvelle-profile", "--root", root, "--class",
                                root + "/class.plist", "--anchor", root + "/teacher.pem", "--out", root + "/profile.plist"},
                               root + "/profile.out", root + "/profile.err");
        ASSERT_EQ(waitForExit(installer), 0) << read(root + "/profile.err");
    }

    // The profile goes in through the configuration interface, as the login window's would.
    void installClassProfile() {
        vorn::VornRoot::setPath(root);
        writePlist(root + "/system/entitlements/tests.plist",
                   vorn::Dictionary{{ownExecutable(), vorn::Dictionary{{"com.quorvin.pupild.configuration", true}}}});
        auto installed = vorn::readPropertyListFile(root + "/profile.plist");
        ASSERT_TRUE(installed && installed->asDictionary());
        auto connection = vorn::KIPConnection::make("com.quorvin.pupild");
        connection->resume();
        std::optional<vorn::Expected<vorn::Dictionary>> reply;
        connection->call("setConfiguration", {{"configuration", *installed}},
                         [&](vorn::Expected<vorn::Dictionary> r) { reply = std::move(r); });
        ASSERT_TRUE(loop.runUntil([&] { return reply.has_value(); }, 10.0));
        ASSERT_TRUE(*reply) << reply->error().description();
        connection->invalidate();
    }
    std::string instructorTool() const { return buildFolder + "/tools/orvelle-instructor/orvelle-instructor"; }
    const std::string organization = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::string course = organization + ":002A";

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

// Stored state never stops a start: a profile without an organization (type 0)
// and auxiliary users without a profile both take the managed branch.
TEST_F(DaemonProcess, StartsOnAProfileWithoutOrganizationAndOnAuxiliaryUsersAlone) {
    const vorn::Dictionary ada{{"kOVKEDUUserIdentifierKey", "ada"}, {"kOVKEDUUserNameKey", "Ada"}};
    const struct {
        const char* file;
        vorn::Dictionary content;
    } cases[] = {{"StudentConfiguration.plist", {{"kOVKEDUUsersKey", vorn::Array{ada}}}},
                 {"AuxiliaryUsers.plist", {{"ada", ada}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(root + "/system/Library");
        std::filesystem::remove_all(root + "/run");
        writePlist(root + "/system/Library/" + c.file, c.content);
        startDaemon();
        grant(true);
        auto operation = sendEmptyRequest();
        ASSERT_TRUE(operation);
        EXPECT_FALSE(operation->error());
        client->invalidate();
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(waitForExit(), 15) << log();
        EXPECT_EQ(log().find("must be called from the main thread"), std::string::npos) << log();
    }
}

// A start takes the stored state as it is: it installs no profile of its own
// and keeps the users the login window added.
TEST_F(DaemonProcess, AStartChangesNoStoredConfiguration) {
    const vorn::Dictionary ada{{"kOVKEDUUserIdentifierKey", "ada"}};
    writePlist(root + "/system/Library/AuxiliaryUsers.plist", {{"ada", ada}});
    writePlist(root + "/system/Library/PupildStandInConfiguration.plist",
               {{"Supervised", true}, {"Profile", vorn::Dictionary{{"kOVKEDUOrganizationUUIDKey", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}}});
    startDaemon();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitForExit(), 15);
    EXPECT_FALSE(std::filesystem::exists(root + "/system/Library/StudentConfiguration.plist"));
    EXPECT_FALSE(std::filesystem::exists(root + "/system/Library/ManagedConfiguration/DeviceState.plist"));
    auto users = vorn::readPropertyListFile(root + "/system/Library/AuxiliaryUsers.plist");
    ASSERT_TRUE(users && users->asDictionary());
    EXPECT_TRUE(users->asDictionary()->contains("ada"));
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
    const std::string tool = instructorTool();
    setUpClassWithInstructor();
    startDaemon();
    installClassProfile();

    auto teacher = spawn({tool, "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                          "--wait", "20", "OVKEmptyRequest", "OVKFetchConfigurationTypeRequest"},
                         root + "/teacher.out", root + "/teacher.err");
    EXPECT_EQ(waitForExit(teacher, 30.0), 0) << read(root + "/teacher.err");
    auto out = read(root + "/teacher.out");
    EXPECT_NE(out.find(R"("event":"result","index":0,"request":"OVKEmptyRequest")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("code":403)"), std::string::npos) << out;
    EXPECT_NE(log().find("Refusing OVKFetchConfigurationTypeRequest from remote session"), std::string::npos) << log();
}

// The device's facts from fixtures the device-services preferences name.
class DevicePropertyProcess : public DaemonProcess {
protected:
    void SetUp() override {
        DaemonProcess::SetUp();
        std::filesystem::create_directories(root + "/fixtures/power/BAT0");
        std::ofstream(root + "/fixtures/power/BAT0/type") << "Battery\n";
        std::ofstream(root + "/fixtures/power/BAT0/capacity") << "50\n";
        std::ofstream(root + "/fixtures/power/BAT0/status") << "Charging\n";
        std::ofstream(root + "/fixtures/hostname") << "vessa-room4\n";
        writePlist(root + "/system/Library/Preferences/com.quorvin.deviceservices.plist",
                   {{"PowerSupplyPath", root + "/fixtures/power"},
                    {"HostnameFile", root + "/fixtures/hostname"},
                    {"MachineInfoFile", root + "/fixtures/machine-info"}});
    }
    std::string requestTool() const { return buildFolder + "/tools/pupild-request/pupild-request"; }
    std::string stateTool() const { return buildFolder + "/tools/device-state/device-state"; }
    void grantRequestTool(bool deviceProperties) {
        vorn::Dictionary rights{{"com.quorvin.pupild-access", true}};
        if (deviceProperties) rights.set("com.quorvin.pupild.device-property-access", true);
        writePlist(root + "/system/entitlements/tests.plist", vorn::Dictionary{{requestTool(), rights}});
    }
    // Runs pupild-request to its end and answers its output.
    std::string request(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{requestTool(), "--root", root};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto child = spawn(command, root + "/request.out", root + "/request.err");
        EXPECT_TRUE(waitForExit(child, 20.0).has_value());
        return read(root + "/request.out");
    }
    const std::string fetchFields = R"({"propertyKeys": ["OVKDeviceBatteryLevelKey", "OVKDeviceChargingStateKey", "OVKDeviceNameKey"]})";
};

TEST_F(DevicePropertyProcess, ALocalClientNeedsTheEntitlementAndASubscriptionSeesTheScreenLock) {
    startDaemon();
    grantRequestTool(false);
    auto refused = request({"RKMFetchDevicePropertiesRequest", fetchFields});
    EXPECT_NE(refused.find(R"("code":403)"), std::string::npos) << refused;

    grantRequestTool(true);
    auto wrongType = request({"RKMFetchDevicePropertiesRequest", R"({"propertyKeys": ["OVKDeviceNameKey", 3]})"});
    EXPECT_NE(wrongType.find(R"("code":2)"), std::string::npos) << wrongType;
    EXPECT_NE(wrongType.find("request.propertyKeys"), std::string::npos) << wrongType;
    auto answered = request({"RKMFetchDevicePropertiesRequest", fetchFields});
    EXPECT_NE(answered.find(R"("OVKDeviceBatteryLevelKey":0.5)"), std::string::npos) << answered;
    EXPECT_NE(answered.find(R"("OVKDeviceChargingStateKey":2)"), std::string::npos) << answered;
    EXPECT_NE(answered.find(R"("OVKDeviceNameKey":"vessa-room4")"), std::string::npos) << answered;

    auto subscriber = spawn({requestTool(), "--root", root, "--stay", "--timeout", "6", "RKMDevicePropertyNotificationSubscriptionRequest",
                             R"({"propertyKeys": ["OVKDeviceLockStateKey"]})"},
                            root + "/push.out", root + "/push.err");
    ASSERT_TRUE(loop.runUntil([&] { return log().find("ENQUEUED OPERATION <PUPDevicePropertyNotificationSubscriptionOperation") != std::string::npos; }, 10.0));
    auto setter = spawn({stateTool(), "--root", root, "set", "HomeScreenLocked=true"}, root + "/set.out", root + "/set.err");
    EXPECT_EQ(waitForExit(setter), 0) << read(root + "/set.err");
    ASSERT_TRUE(loop.runUntil([&] { return read(root + "/push.out").find("OVKDeviceLockStateKey") != std::string::npos; }, 10.0));
    EXPECT_NE(read(root + "/push.out").find(R"({"notification":"RKMDevicePropertiesDidChangeNotificationName","userInfo":{"OVKDeviceLockStateKey":2}})"),
              std::string::npos) << read(root + "/push.out");
    ::kill(subscriber, SIGTERM);
    waitForExit(subscriber);
}

TEST_F(DevicePropertyProcess, WithoutASerialNumberTheIdentifierStaysAndTheTrustedExchangeIdentifierIsNewInEveryRun) {
    grantRequestTool(true);
    const std::string keys = R"({"propertyKeys": ["OVKDeviceIdentifierKey", "OVKDeviceTrustedExchangeIdentifierKey", "OVKDeviceSerialNumberKey"]})";
    auto field = [](const std::string& out, const std::string& key) {
        auto at = out.find("\"" + key + "\":\"");
        if (at == std::string::npos) return std::string();
        at += key.size() + 4;
        return out.substr(at, out.find('"', at) - at);
    };
    std::vector<std::string> identifiers, exchanges;
    for (int run = 0; run < 2; ++run) {
        startDaemon();
        auto out = request({"RKMFetchDevicePropertiesRequest", keys});
        EXPECT_EQ(field(out, "OVKDeviceSerialNumberKey"), "Unknown") << out;
        identifiers.push_back(field(out, "OVKDeviceIdentifierKey"));
        exchanges.push_back(field(out, "OVKDeviceTrustedExchangeIdentifierKey"));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(waitForExit(), 15);
        std::filesystem::remove(root + "/run/com.quorvin.pupild");
    }
    EXPECT_FALSE(identifiers[0].empty());
    EXPECT_EQ(identifiers[0], identifiers[1]);
    EXPECT_FALSE(exchanges[0].empty());
    EXPECT_NE(exchanges[0], exchanges[1]);
}

TEST_F(DevicePropertyProcess, TheInstructorFetchesTheFixturesAndALayoutChangeIsRecorded) {
    setUpClassWithInstructor();
    startDaemon();
    installClassProfile();
    std::ofstream(root + "/teacher.script") << "RKMFetchDevicePropertiesRequest " << fetchFields << "\n"
                                            << "sleep 2\n"
                                            << "OVKFetchLogEventsRequest\n";
    auto teacher = spawn({instructorTool(), "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                          "--wait", "20", "--script", root + "/teacher.script"},
                         root + "/teacher.out", root + "/teacher.err");
    ASSERT_TRUE(loop.runUntil([&] { return read(root + "/teacher.out").find(R"("index":0)") != std::string::npos; }, 30.0))
        << read(root + "/teacher.err");
    auto setter = spawn({stateTool(), "--root", root, "set",
                         R"(SceneLayout=[{"Identifier": "com.quorvin.notes", "BundleIdentifier": "com.quorvin.notes", "LayoutRole": 1}])"},
                        root + "/set.out", root + "/set.err");
    EXPECT_EQ(waitForExit(setter), 0) << read(root + "/set.err");
    EXPECT_EQ(waitForExit(teacher, 30.0), 0) << read(root + "/teacher.err");
    auto out = read(root + "/teacher.out");
    EXPECT_NE(out.find(R"("OVKDeviceBatteryLevelKey":0.5)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("OVKDeviceChargingStateKey":2)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("OVKDeviceNameKey":"vessa-room4")"), std::string::npos) << out;
    // The teacher's log starts when the course was first seen; with no presence record of the course yet that
    // is the moment of the fetch, so the teacher is shown nothing older. The recorder still stored the change.
    EXPECT_NE(out.find(R"("request":"OVKFetchLogEventsRequest")"), std::string::npos) << out;
    std::string database;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "LogEvents.db") database = entry.path().string();
    ASSERT_FALSE(database.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT EVENT_DATA FROM EVENTS", -1, &statement, nullptr), SQLITE_OK);
    bool found = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string bytes(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                          std::size_t(sqlite3_column_bytes(statement, 0)));
        found = found || bytes.find("com.quorvin.notes") != std::string::npos;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_TRUE(found);
}

// Opening a URL across processes: pupild, the system alert service and the instructor. A managed class
// opens without a question; an ad-hoc course (its record and anchor stored as a join would) asks
// "Join <course>?" first.
class AskingProcess : public DaemonProcess {
protected:
    pid_t alertsPid = -1;
    void TearDown() override {
        if (alertsPid > 0) {
            ::kill(alertsPid, SIGTERM);
            waitForExit(alertsPid);
        }
        ::unsetenv("VORN_USER");
        DaemonProcess::TearDown();
    }
    std::string alertSim() const { return buildFolder + "/tools/system-alert-sim/system-alert-sim"; }
    void grantAll() {
        writePlist(root + "/system/entitlements/tests.plist",
                   vorn::Dictionary{{ownExecutable(), vorn::Dictionary{{"com.quorvin.pupild.configuration", true}}},
                                    {std::filesystem::canonical(alertSim()).string(),
                                     vorn::Dictionary{{"com.quorvin.systemalert.service", true}}}});
    }
    void startAlerts(const std::string& answers) {
        alertsPid = spawn({alertSim(), "--root", root, "--answers", answers, "--respond", "none"}, root + "/alerts.out",
                          root + "/alerts.err");
        ASSERT_TRUE(loop.runUntil([&] { return read(root + "/alerts.out").find("answering") != std::string::npos; }, 10.0));
    }
    void setUpDevice() {
        auto setter = spawn({buildFolder + "/tools/device-state/device-state", "--root", root, "set",
                             R"(InstalledApplications=[{"ApplicationIdentifier": "com.quorvin.mobileharnel"}])",
                             R"(URLHandlers={"https": ["com.quorvin.mobileharnel"]})", "HomeScreenLocked=false"},
                            root + "/set.out", root + "/set.err");
        ASSERT_EQ(waitForExit(setter), 0) << read(root + "/set.err");
    }
    // The profile's anchor and student identity become an ad-hoc course's record.
    void storeAdHocCourse() {
        auto profile = vorn::readPropertyListFile(root + "/profile.plist");
        ASSERT_TRUE(profile && profile->asDictionary());
        const auto& d = *profile->asDictionary();
        const vorn::Array* anchors = d.array("kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey");
        auto identity = d.data("kOVKEDUPayloadCertificatePersistentIDKey");
        ASSERT_TRUE(anchors && identity);
        vorn::Dictionary record{{"GroupIdentifier", course},
                                {"GroupDisplayName", "Chemistry 2"},
                                {"AnchorCertificatePersistentIDs", *anchors},
                                {"RollingCourseIdentitySet", vorn::Dictionary{{"activeIdentityPersistentID", *identity},
                                                                              {"userIdentifier", "student1"},
                                                                              {"groupIdentifier", course}}},
                                {"GroupUser", vorn::Dictionary{{"kOVKEDUUserIdentifierKey", "student1"}}}};
        ::setenv("VORN_USER", "student", 1);
        const std::string library = root + "/users/student/Library/pupild/";
        writePlist(library + "AdHocEnrollmentRecords.plist", vorn::Dictionary{{course, record}});
        writePlist(library + "AdHocConfiguration.plist", vorn::Dictionary{{"kOVKAdHocConfigurationEnabledKey", true}});
        ::unlink((root + "/system/Library/ManagedConfiguration/DeviceState.plist").c_str());
    }
    std::string openURL() {
        auto teacher = spawn({instructorTool(), "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                              "--wait", "20", R"(RKMOpenURLRequest {"url": "https://example.org/lesson?id=4"})"},
                             root + "/teacher.out", root + "/teacher.err");
        EXPECT_EQ(waitForExit(teacher, 30.0), 0) << read(root + "/teacher.err") << log();
        return read(root + "/teacher.out");
    }
};

TEST_F(AskingProcess, ManagedClass_OpensWithoutAQuestion_TheHandlerComesToTheFront) {
    setUpClassWithInstructor();
    grantAll();
    startAlerts("none");
    setUpDevice();
    startDaemon();
    installClassProfile();
    auto out = openURL();
    EXPECT_NE(out.find(R"("event":"result","index":0,"request":"RKMOpenURLRequest")"), std::string::npos) << out << log();
    EXPECT_EQ(read(root + "/alerts.out").find("\"header\""), std::string::npos);
    // Either the layout change came after the wait began, or before it.
    EXPECT_TRUE(log().find("com.quorvin.mobileharnel did become active") != std::string::npos ||
                log().find("com.quorvin.mobileharnel already active") != std::string::npos)
        << log();
    EXPECT_EQ(log().find("id=4"), std::string::npos);  // logs show no query
}

struct AskingCase {
    const char* name;
    const char* answers;  // none: no alert service at all
    std::optional<std::int64_t> underlying;
};

class AskingAdHocProcess : public AskingProcess, public ::testing::WithParamInterface<AskingCase> {};

TEST_P(AskingAdHocProcess, JoinQuestionComesFirst) {
    setUpClassWithInstructor();
    storeAdHocCourse();
    grantAll();
    if (std::string(GetParam().answers) != "none") startAlerts(GetParam().answers);
    setUpDevice();
    startDaemon();
    auto out = openURL();
    if (!GetParam().underlying) {
        EXPECT_NE(out.find(R"("event":"result","index":0,"request":"RKMOpenURLRequest")"), std::string::npos) << out << log();
    } else {
        EXPECT_NE(out.find(R"("code":102)"), std::string::npos) << out << log();
        EXPECT_NE(out.find("\"code\":" + std::to_string(*GetParam().underlying)), std::string::npos) << out;
    }
    if (std::string(GetParam().answers) != "none") {
        EXPECT_NE(read(root + "/alerts.out").find(R"("header":"Join Chemistry 2?")"), std::string::npos) << read(root + "/alerts.out");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AskingAdHocProcess,
                         ::testing::Values(AskingCase{"Join", "0", std::nullopt}, AskingCase{"NotNow", "1", 110},
                                           AskingCase{"NoAlertService", "none", 109}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The settings pane's road over the daemon's KIP service: a join whose
// invitation travels nested in the request, the course listed, then leaving it
// and an unknown one (the partial error comes back whole).
class EnrollmentProcess : public DaemonProcess {
protected:
    void SetUp() override {
        DaemonProcess::SetUp();
        ::setenv("VORN_USER", "student", 1);
    }
    void TearDown() override {
        client.reset();
        DaemonProcess::TearDown();
        ::unsetenv("VORN_USER");
    }
    std::shared_ptr<QNDOperation> send(std::shared_ptr<vorn::Coding> request) {
        if (!client) {
            vorn::VornRoot::setPath(root);
            client = QNDClientSession::make();
            client->setResultClasses(OVKResultObject::registeredClasses());
            client->connect(QNDKIPTransport::connectToService("com.quorvin.pupild"));
        }
        auto operation = client->enqueuedOperationForRequest(std::move(request));
        EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
        return operation;
    }
};

TEST_F(EnrollmentProcess, AJoinedCourseIsListedAndLeavingReportsTheUnknownOne) {
    grant(true);
    startDaemon();
    auto adHoc = std::make_shared<OVKSetAdHocConfigurationRequest>();
    adHoc->setConfiguration({{kOVKAdHocConfigurationEnabledKey, true},
                             {kOVKAdHocConfigurationDefaultStudentInformationKey,
                              vorn::Dictionary{{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada"}}}});
    ASSERT_FALSE(send(adHoc)->error());
    auto teacherKeychain = *OVKKeychain::openAtPath(root + "/teacher.sqlite");
    auto teacher = *teacherKeychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("Ms Smith"));
    const RKMControlGroupIdentifier course(*vorn::UUID::fromString("9F1C2D3E-0000-4000-8000-0000000000C1"), 7);
    auto invitation = std::make_shared<OVKCourseInvitation>();
    invitation->setCourseIdentifier(course);
    invitation->setCourseName("Physics 4B");
    invitation->setInstructorName("Ms Smith");
    invitation->setAnchorCertificateDatas({teacher->certificate()->dataRepresentation()});
    auto join = std::make_shared<OVKJoinControlGroupRequest>();
    join->setInvitation(invitation);
    auto joined = send(join);
    ASSERT_FALSE(joined->error()) << joined->error()->description() << log();

    auto listed = send(std::make_shared<OVKFetchControlGroupIdentifiersRequest>());
    auto identifiers = std::dynamic_pointer_cast<OVKFetchControlGroupIdentifiersResultObject>(listed->resultObject());
    ASSERT_TRUE(identifiers);
    EXPECT_EQ(identifiers->groupIdentifiers(), std::vector<RKMControlGroupIdentifier>{course});

    const RKMControlGroupIdentifier stranger(course.organizationUUID(), 8);
    auto leave = std::make_shared<OVKLeaveControlGroupsRequest>();
    leave->setGroupIdentifiers(std::vector<RKMControlGroupIdentifier>{course, stranger});
    const auto error = send(leave)->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, OVKErrorCodePartialFailure);
    const auto* partial = error->userInfo.dictionary(OVKPartialErrorsByItemIdentifier);
    ASSERT_TRUE(partial && partial->dictionary(stranger.stringValue()));
    EXPECT_EQ(partial->dictionary(stranger.stringValue())->integer("code"), OVKErrorCodeUnrecognized);
    auto after = std::dynamic_pointer_cast<OVKFetchControlGroupIdentifiersResultObject>(
        send(std::make_shared<OVKFetchControlGroupIdentifiersRequest>())->resultObject());
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->groupIdentifiers().empty());
}

namespace {

// The daemon's messaging address on the simulated service, a listening local
// client, and the instructor tool sending as a bound account and as a forger.
class MessagingProcess : public DevicePropertyProcess {};

TEST_F(MessagingProcess, AListenerHearsABoundSenderAndNotAForgedOne) {
    std::filesystem::create_directories(root + "/system/Library/OrvelleKit");
    writePlist(root + "/system/Library/OrvelleKit/QMXAccounts.plist",
               {{"student-device", vorn::Array{vorn::Value("ada@school.example")}},
                {"teacher-1", vorn::Array{vorn::Value("smith@school.example")}}});
    startDaemon();
    grantRequestTool(false);
    auto listener = spawn({requestTool(), "--root", root, "--stay", "--timeout", "15", "OVKListenForQMXMessagesRequest"},
                          root + "/listen.out", root + "/listen.err");
    ASSERT_TRUE(loop.runUntil([&] { return log().find("ENQUEUED OPERATION <PUPListenForQMXMessagesOperation") != std::string::npos; }, 10.0))
        << log();
    auto send = [&](std::vector<std::string> extra) {
        std::vector<std::string> command{instructorTool(), "--root", root, "--qmx-account", "smith@school.example"};
        command.insert(command.end(), extra.begin(), extra.end());
        auto child = spawn(command, root + "/send.out", root + "/send.err");
        auto status = waitForExit(child, 20.0);
        return std::make_pair(status, read(root + "/send.out"));
    };
    auto forged = send({"--qmx-address", "impostor", "--qmx-send", "student-device", R"({"Text": "forged"})"});
    EXPECT_EQ(forged.first, 1) << forged.second;  // the tool itself refuses to send as an account not bound to its address
    auto sent = send({"--qmx-send", "student-device", R"({"Text": "hello"})"});
    EXPECT_EQ(sent.first, 0) << sent.second << read(root + "/send.err");
    ASSERT_TRUE(loop.runUntil([&] { return read(root + "/listen.out").find("hello") != std::string::npos; }, 10.0))
        << read(root + "/listen.out");
    const auto heard = read(root + "/listen.out");
    EXPECT_NE(heard.find(R"("OVKQMXSenderQuorvinIDKey":"smith@school.example")"), std::string::npos) << heard;
    EXPECT_NE(heard.find(R"("OVKQMXSenderAddressKey":"teacher-1")"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("forged"), std::string::npos) << heard;
    ::kill(listener, SIGTERM);
    waitForExit(listener);
}

}  // namespace

namespace {

// The login service and a stand-in login window (lobbyctl window) that fails
// its first two calls; the daemon at the login window assigns a new student.
class AssignProcess : public DevicePropertyProcess {
protected:
    std::vector<pid_t> helpers;
    void TearDown() override {
        for (pid_t helper : helpers)
            if (helper > 0) {
                ::kill(helper, SIGKILL);
                ::waitpid(helper, nullptr, 0);
            }
        DevicePropertyProcess::TearDown();
    }
};

TEST_F(AssignProcess, ANewStudentIsChosenAfterTwoFailuresAndThePasswordStaysPrivate) {
    const std::string lobbyd = buildFolder + "/platform/hosts/lobbyd/lobbyd";
    const std::string lobbyctl = buildFolder + "/tools/lobbyctl/lobbyctl";
    const std::string pupild = buildFolder + "/Student/pupild/pupild";
    writePlist(root + "/system/entitlements/tests.plist",
               {{requestTool(), vorn::Dictionary{{"com.quorvin.pupild-access", true}}},
                {pupild, vorn::Dictionary{{"com.quorvin.lobbyd.client", true}}},
                {lobbyd, vorn::Dictionary{{"com.quorvin.lobbyd.service", true}}},
                {lobbyctl, vorn::Dictionary{{"com.quorvin.lobbyd.Doorvey.entitlement", true}}}});
    vorn::VornRoot::setPath(root);
    vorn::UMUserManagerService users(std::make_shared<vorn::UMUserManagerState>(vorn::UMUserManagerState::defaultPath()));
    vorn::UMUser window;
    window.uid = 400;
    window.name = "loginwindow";
    window.isLoginUser = true;
    ASSERT_TRUE(users.addUser(window));
    ASSERT_TRUE(users.setCurrentUser(400));

    helpers.push_back(spawn({lobbyd, "--root", root}, root + "/lobbyd.out", root + "/lobbyd.log"));
    ASSERT_TRUE(loop.runUntil([&] { return accepts(root + "/run/com.quorvin.lobbyd.doorvey"); }, 15.0)) << read(root + "/lobbyd.log");
    helpers.push_back(spawn({lobbyctl, "--root", root, "window", "--fail", "2"}, root + "/window.out", root + "/window.err"));
    ASSERT_TRUE(loop.runUntil([&] { return read(root + "/window.out").find("checkedIn") != std::string::npos; }, 15.0))
        << read(root + "/window.err") << read(root + "/lobbyd.log");
    startDaemon();

    auto out = request({"RKMAssignUserRequest",
                        R"({"userIdentifier": "s9", "displayName": "Sam New", "quorvinID": "sam@school.example", "password": "hunter2"})"});
    EXPECT_EQ(out.find("error"), std::string::npos) << out << log();
    const auto calls = read(root + "/window.out");
    EXPECT_NE(calls.find(R"("answer":"error")"), std::string::npos) << calls;
    std::size_t count = 0;
    for (std::size_t at = calls.find(R"("event":"chooseUser")"); at != std::string::npos; at = calls.find(R"("event":"chooseUser")", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << calls;
    EXPECT_NE(calls.find(R"("password":"<private>")"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("hunter2"), std::string::npos) << calls;
    EXPECT_EQ(log().find("hunter2"), std::string::npos);
}

}  // namespace

// Screen observation across processes: pupild, OrvelleKit's screenshot service and the instructor.
class ObservationProcess : public DaemonProcess {
protected:
    pid_t hostPid = -1;
    void TearDown() override {
        if (hostPid > 0) {
            ::kill(hostPid, SIGTERM);
            waitForExit(hostPid);
        }
        DaemonProcess::TearDown();
    }
    std::string host() const { return buildFolder + "/platform/hosts/screenshothost/screenshothost"; }
    void startScreenshots() {
        writePlist(root + "/system/entitlements/screenshots.plist",
                   vorn::Dictionary{{std::filesystem::canonical(buildFolder + "/Student/pupild/pupild").string(),
                                     vorn::Dictionary{{"com.quorvin.OrvelleKit.ScreenshotService-access", true}}},
                                    {std::filesystem::canonical(host()).string(),
                                     vorn::Dictionary{{"com.quorvin.OrvelleKit.ScreenshotService", true}}}});
        ::unsetenv("DISPLAY");
        hostPid = spawn({host(), "--root", root}, root + "/host.out", root + "/host.err");
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(root + "/run/com.quorvin.screenshotservicesservice"); },
                                  10.0));
    }
};

TEST_F(ObservationProcess, FramesFitTheAskedSizeTheTeacherIsNamedAndTheStatusBarShowsIt) {
    setUpClassWithInstructor();
    writePlist(root + "/system/entitlements/tests.plist",
               vorn::Dictionary{{ownExecutable(), vorn::Dictionary{{"com.quorvin.pupild.configuration", true}}}});
    startScreenshots();
    startDaemon();
    installClassProfile();
    auto teacher = spawn({instructorTool(), "--root", root, "--name", "Ms Smith", "--course", course, "--accept-any-student",
                          "--wait", "20", "--observe", "1", "--size", "400x300",
                          R"(RKMFetchScreenshotRequest {"maxWidth": 400, "maxHeight": 300, "usesPixels": false})",
                          "OVKFetchScreenObserversRequest"},
                         root + "/teacher.out", root + "/teacher.err");
    EXPECT_EQ(waitForExit(teacher, 30.0), 0) << read(root + "/teacher.err") << log();
    // Read at once: the teacher counts as observing for 5 s after the last frame.
    auto state = spawn({buildFolder + "/tools/device-state/device-state", "--root", root, "get", "StatusBarItems"},
                       root + "/state.out", root + "/state.err");
    ASSERT_EQ(waitForExit(state), 0);
    EXPECT_NE(read(root + "/state.out").find("[24]"), std::string::npos) << read(root + "/state.out");
    auto out = read(root + "/teacher.out");
    EXPECT_NE(out.find(R"("request":"RKMFetchScreenshotRequest","result":{"$class":"RKMFetchScreenshotResultObject")"),
              std::string::npos) << out << log();
    EXPECT_NE(out.find(R"("observingInstructorIdentifiersByCourseCourseIdentifiers":{")" + course + R"(":["Ms Smith"]})"),
              std::string::npos) << out;
    std::istringstream lines(out);
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_discarded() || json.value("event", "") != "frame") continue;
        ++frames;
        EXPECT_LE(json.value("width", 0), 400);
        EXPECT_LE(json.value("height", 0), 300);
    }
    EXPECT_GT(frames, 0) << out;
}
