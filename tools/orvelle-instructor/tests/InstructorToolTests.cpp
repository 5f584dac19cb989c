#include "InstructorJSON.h"
#include "InstructorTool.h"

#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKScreenshotRequests.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Quendle/QNDTaskServer.h"
#include "Quendle/QNDTaskSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace {

const RKMControlGroupIdentifier kCourse = *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007");

// The student daemon in miniature: joins what the browser finds and serves two requests.
class Student : public OVKClassSessionBrowserDelegate, public QNDTaskServerDelegate {
public:
    std::shared_ptr<OVKIdentity> identity;
    std::string anchorFile;  // read when the browser asks, as the daemon reads its keychain
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    int untrusted = 0;
    int screenshots = 0;

    std::shared_ptr<OVKIdentity> clientIdentityForGroup(OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) override {
        return identity;
    }
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroup(OVKClassSessionBrowser&,
                                                                                   const RKMControlGroupIdentifier&) override {
        auto bytes = vorn::readFile(anchorFile);
        if (!bytes) return {};
        auto anchor = OVKCertificate::makeWithPEM(std::string(bytes->begin(), bytes->end()));
        return anchor ? std::vector{anchor} : std::vector<std::shared_ptr<OVKCertificate>>{};
    }
    void classSessionDidBecomeConnectable(OVKClassSessionBrowser& browser, const RKMControlSessionIdentifier& id, unsigned) override {
        browser.connectToClassSessionWithIdentifier(id);
    }
    void didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                             const std::shared_ptr<QNDTransport>& transport) override {
        server->connectWithClientTransport(transport);
    }
    void encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                                          std::function<void(bool)> decide) override {
        ++untrusted;
        decide(false);
    }

    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>&) override {
        return std::make_shared<QNDTaskOperation>(request);
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession& session, const std::shared_ptr<QNDOperation>& operation) override {
        auto task = std::dynamic_pointer_cast<QNDTaskOperation>(operation);
        if (task && std::dynamic_pointer_cast<OVKFetchConfigurationTypeRequest>(task->request())) {
            session.postNotification(OVKStudentPermissionsDidChangeNotificationName, {{"n", 1}});
            auto result = std::make_shared<OVKFetchConfigurationTypeResultObject>();
            result->setConfigurationType(6);
            return operation->endOperationWithResultObject(result);
        }
        if (task && std::dynamic_pointer_cast<OVKEmptyRequest>(task->request())) return operation->endOperationWithResultObject(nullptr);
        if (auto shot = task ? std::dynamic_pointer_cast<RKMFetchScreenshotRequest>(task->request()) : nullptr) {
            // A PNG's signature and header are all the tool reads of a frame.
            auto w = std::uint32_t(shot->maxWidth()), h = std::uint32_t(shot->maxHeight());
            vorn::Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              std::uint8_t(w >> 24), std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w),
                              std::uint8_t(h >> 24), std::uint8_t(h >> 16), std::uint8_t(h >> 8), std::uint8_t(h), 8, 2, 0, 0, 0};
            ++screenshots;
            return operation->endOperationWithResultObject(RKMFetchScreenshotResultObject::make(png));
        }
        operation->endOperationWithError(OVKInvalidParameterError("request"));
    }
};

class InstructorToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovk-instructor-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root_ = pattern;
        vorn::VornRoot::setPath(root_ + "/student");
        OVKKeychainProvider::sharedProvider().reset();
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        ASSERT_TRUE(keychain);
        student_ = std::make_shared<Student>();
        student_->identity = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: student"));
        student_->anchorFile = root_ + "/instructor.pem";
        student_->server->setDelegate(student_);
        student_->server->setRequestClasses(OVKRequest::registeredClasses());
        OVKBeaconSettings settings;
        settings.address = "127.0.0.1";
        settings.port = 0;
        browser_ = OVKClassSessionBrowser::make(settings);
        browser_->setDelegate(student_);
        browser_->setOrganizationUUIDs({kCourse.organizationUUID()});
        browser_->setEnrolledControlGroupIdentifiers({kCourse});
        ASSERT_TRUE(browser_->startBrowsing());
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        browser_->stopBrowsing();
        student_->server->invalidate();
        loop_.runUntilIdle();
        OVKKeychainProvider::sharedProvider().reset();
        vorn::VornRoot::setPath("");
        (void)vorn::removeItem(root_);
    }

    // Runs the tool with the given extra arguments until it exits (at most 20 s); answers its status.
    int runTool(std::vector<std::string> extra) {
        const char* binaryDir = std::getenv("VORN_TEST_BINARY_DIR");
        std::string tool = std::string(binaryDir ? binaryDir : ".") + "/tools/orvelle-instructor/orvelle-instructor";
        std::vector<std::string> arguments = {tool, "--root", root_ + "/instructor", "--course", kCourse.stringValue(),
                                              "--beacon-address", "127.0.0.1", "--beacon-port",
                                              std::to_string(browser_->beaconPort()), "--export-certificate",
                                              root_ + "/instructor.pem", "--wait", "10"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ + "/out.jsonl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int rc = posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << tool;
        if (rc != 0) return -1;
        int status = 0;
        bool exited = false;  // waitpid reaps once: remember it
        loop_.runUntil([&] { return exited = exited || ::waitpid(pid_, &status, WNOHANG) == pid_; }, 20.0);
        EXPECT_TRUE(exited);
        if (!exited) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<nlohmann::json> output() {
        std::ifstream in(root_ + "/out.jsonl");
        std::vector<nlohmann::json> lines;
        for (std::string line; std::getline(in, line);) {
            auto json = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(json.is_discarded()) << line;
            lines.push_back(json);
        }
        return lines;
    }
    static std::vector<nlohmann::json> events(const std::vector<nlohmann::json>& lines, const std::string& kind) {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines)
            if (l.value("event", "") == kind) out.push_back(l);
        return out;
    }

    vorn::TestRunLoop loop_;
    std::string root_;
    std::shared_ptr<Student> student_;
    std::shared_ptr<OVKClassSessionBrowser> browser_;
    pid_t pid_ = -1;
};

TEST_F(InstructorToolTest, AnnouncedSessionIsJoinedAndEachRequestGivesOneJSONLine) {
    int status = runTool({"--accept-any-student", "OVKFetchConfigurationTypeRequest", "OVKEmptyRequest",
                          "OVKFetchCoursesRequest {\"courseIdentifier\": {\"$class\": \"RKMControlGroupIdentifier\", "
                          "\"stringValue\": \"" + kCourse.stringValue() + "\"}}"});
    auto lines = output();
    ASSERT_EQ(status, 0) << nlohmann::json(lines).dump();
    ASSERT_EQ(events(lines, "connected").size(), 1u);
    EXPECT_EQ(events(lines, "connected")[0]["student"], student_->identity->certificate()->fingerprint());

    auto results = events(lines, "result");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["request"], "OVKFetchConfigurationTypeRequest");
    EXPECT_EQ(results[0]["result"]["$class"], "OVKFetchConfigurationTypeResultObject");
    EXPECT_EQ(results[0]["result"]["configurationType"], 6);
    EXPECT_EQ(results[1]["request"], "OVKEmptyRequest");
    EXPECT_TRUE(results[1]["result"].is_null());
    auto errors = events(lines, "error");
    ASSERT_EQ(errors.size(), 1u);  // the student's server does not know that class
    EXPECT_EQ(errors[0]["request"], "OVKFetchCoursesRequest");
    auto notifications = events(lines, "notification");
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]["name"], OVKStudentPermissionsDidChangeNotificationName);
    EXPECT_EQ(events(lines, "done").size(), 1u);
    EXPECT_EQ(student_->untrusted, 0);
}

TEST_F(InstructorToolTest, StudentThatTrustsOtherAnchorsRefusesTheInstructor) {
    // The student's anchor is some other instructor's certificate.
    auto other = *OVKKeychainProvider::sharedProvider().keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("Other"));
    student_->anchorFile = root_ + "/other.pem";
    auto pem = other->certificate()->pemRepresentation();
    ASSERT_TRUE(vorn::writeFileAtomically(student_->anchorFile, std::span(reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size())));
    int status = runTool({"--accept-any-student", "--wait", "2", "OVKEmptyRequest"});
    auto lines = output();
    EXPECT_EQ(status, 3) << nlohmann::json(lines).dump();
    EXPECT_TRUE(events(lines, "connected").empty());
    EXPECT_EQ(events(lines, "connectionFailed").size(), 1u);
    EXPECT_EQ(events(lines, "timeout").size(), 1u);
    EXPECT_TRUE(events(lines, "result").empty());
    EXPECT_GE(student_->untrusted, 1);
    EXPECT_TRUE(student_->server->clientSessions().empty());
}

TEST_F(InstructorToolTest, IdentityIsMadeOnceAndLoadedOnTheNextRun) {
    ASSERT_EQ(runTool({"--accept-any-student"}), 0);
    auto first = events(output(), "identityCreated");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(runTool({"--accept-any-student"}), 0);
    auto second = events(output(), "identityLoaded");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]["fingerprint"], second[0]["fingerprint"]);
}

TEST(InstructorJSON, RequestLinesParseOrGiveAClearError) {
    struct Case {
        const char* line;
        bool valid;
    };
    const Case cases[] = {
        {"OVKEmptyRequest", true},
        {"  RKMOpenURLRequest {\"url\": \"https://example.org/\", \"lockInApp\": true}  ", true},
        {"OVKSetUserImageRequest {\"userImageData\": {\"$data\": \"AQID\"}, \"when\": {\"$date\": 5}}", true},
        {"OVKLeaveControlGroupsRequest {\"groupIdentifiers\": [{\"$class\": \"RKMControlGroupIdentifier\", \"stringValue\": \"x\"}]}", true},
        {"PUPEmptyOperation", false},
        {"OVKEmptyRequest {", false},
        {"OVKEmptyRequest [1, 2]", false},
        {"OVKEmptyRequest {\"$top\": 1}", false},
        {"OVKEmptyRequest {\"a\": {\"$data\": \"***\"}}", false},
        {"OVKEmptyRequest {\"a\": [{\"$class\": \"X\"}, 1]}", false},
        {"OVKEmptyRequest {\"a\": {\"$class\": \"Bad Name\"}}", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bool(instructor::parseRequestLine(c.line)), c.valid) << c.line;
}

TEST(InstructorJSON, ArchivedFieldsComeBackAsTheyWereWritten) {
    auto request = instructor::parseRequestLine(
        "OVKSetUserImageRequest {\"userImageData\": {\"$data\": \"AQID\"}, \"when\": {\"$date\": 5}, \"n\": 3, "
        "\"names\": [\"a\", \"b\"], \"course\": {\"$class\": \"RKMControlGroupIdentifier\", \"stringValue\": \"" +
        kCourse.stringValue() + "\"}}");
    ASSERT_TRUE(request);
    auto bytes = vorn::KeyedArchiver::archivedData(**request);
    ASSERT_TRUE(bytes);
    auto json = instructor::jsonFromArchive(*bytes);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["$class"], "OVKSetUserImageRequest");
    EXPECT_EQ((*json)["userImageData"]["$data"], "AQID");
    EXPECT_EQ((*json)["when"]["$date"], 5.0);
    EXPECT_EQ((*json)["n"], 3);
    EXPECT_EQ((*json)["names"], nlohmann::json::array({"a", "b"}));
    // The nested identifier is a real RKMControlGroupIdentifier archive.
    auto decoded = vorn::KeyedUnarchiver(*bytes).decodeRootValue();
    EXPECT_EQ((*json)["course"]["stringValue"], kCourse.stringValue());
}

TEST(InstructorOptions, ScriptLinesFollowTheCommandLineRequestsAndBadLinesAreNamed) {
    char pattern[] = "/tmp/ovk-script-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    std::string script = std::string(pattern) + "/requests.txt";
    std::ofstream(script) << "# a comment\n\nOVKEmptyRequest\n  RKMOpenURLRequest {\"url\": \"https://example.org/\"}\n";
    auto options = instructor::parseOptions({"--course", kCourse.stringValue(), "--accept-any-student", "--script", script,
                                             "OVKFetchConfigurationTypeRequest"});
    ASSERT_TRUE(options) << options.error().localizedDescription();
    ASSERT_EQ(options->requests.size(), 3u);
    EXPECT_EQ(options->requests[0]->className(), "OVKFetchConfigurationTypeRequest");
    EXPECT_EQ(options->requests[1]->className(), "OVKEmptyRequest");
    EXPECT_EQ(options->requests[2]->className(), "RKMOpenURLRequest");
    std::ofstream(script) << "OVKEmptyRequest\nOVKEmptyRequest {broken\n";
    auto bad = instructor::parseOptions({"--course", kCourse.stringValue(), "--accept-any-student", "--script", script});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().localizedDescription().find("line 2"), std::string::npos) << bad.error().localizedDescription();
    (void)vorn::removeItem(pattern);
}

TEST(InstructorOptions, ScriptsTakeAsyncCancelAndSleepLines) {
    char pattern[] = "/tmp/ovk-script-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    std::string script = std::string(pattern) + "/requests.txt";
    std::ofstream(script) << "async OVKEmptyRequest\nsleep 1.5\ncancel 0\nOVKEmptyRequest\n";
    auto options = instructor::parseOptions({"--course", kCourse.stringValue(), "--accept-any-student", "--script", script});
    ASSERT_TRUE(options) << options.error().localizedDescription();
    using Kind = instructor::Step::Kind;
    ASSERT_EQ(options->steps.size(), 4u);
    EXPECT_EQ(options->steps[0].kind, Kind::Async);
    EXPECT_EQ(options->requests[0]->className(), "OVKEmptyRequest");
    EXPECT_EQ(options->steps[1].kind, Kind::Sleep);
    EXPECT_DOUBLE_EQ(options->steps[1].seconds, 1.5);
    EXPECT_EQ(options->steps[2].kind, Kind::Cancel);
    EXPECT_EQ(options->steps[2].target, 0u);
    EXPECT_EQ(options->steps[3].kind, Kind::Request);
    for (const char* bad : {"OVKEmptyRequest\ncancel 0\n", "cancel 3\n", "sleep soon\n", "sleep -1\n", "async NotARequest\n"}) {
        std::ofstream(script) << bad;
        EXPECT_FALSE(instructor::parseOptions({"--course", kCourse.stringValue(), "--accept-any-student", "--script", script})) << bad;
    }
    (void)vorn::removeItem(pattern);
}

TEST(InstructorOptions, UsageErrorsAreClear) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;  // part of the error; nullptr: accepted
    };
    const std::string course = kCourse.stringValue();
    const Case cases[] = {
        {{"--accept-any-student"}, "--course is required"},
        {{"--course", course}, "say which students to trust"},
        {{"--course", "nope", "--accept-any-student"}, "not a course identifier"},
        {{"--course", course, "--accept-any-student", "--port", "70000"}, "not a port"},
        {{"--course", course, "--accept-any-student", "--wait", "-1"}, "not a number of seconds"},
        {{"--course", course, "--accept-any-student", "--frobnicate", "1"}, "unknown option"},
        {{"--course", course, "--accept-any-student", "--script", "/nonexistent/script"}, "cannot read script"},
        {{"--course", course, "--accept-any-student", "NotARequest"}, "not a request class"},
        {{"--course", course, "--accept-any-student", "--name"}, "needs a value"},
        {{"--course", course, "--accept-any-student", "OVKEmptyRequest"}, nullptr},
        // The certificate exchange names the students to trust.
        {{"--course", course, "--qmx-account", "smith@school.example", "OVKEmptyRequest"}, nullptr},
    };
    for (const auto& c : cases) {
        auto options = instructor::parseOptions(c.arguments);
        if (!c.message) {
            EXPECT_TRUE(options);
            continue;
        }
        ASSERT_FALSE(options) << c.message;
        EXPECT_NE(options.error().localizedDescription().find(c.message), std::string::npos)
            << options.error().localizedDescription();
    }
}

TEST_F(InstructorToolTest, ObservingPrintsEachFrameAndTheRate) {
    int status = runTool({"--accept-any-student", "--observe", "0.5", "--size", "320x200", "--rate", "20", "OVKEmptyRequest"});
    auto lines = output();
    ASSERT_EQ(status, 0) << nlohmann::json(lines).dump();
    auto frames = events(lines, "frame");
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 12u);  // at most 20 a second
    EXPECT_EQ(frames[0]["width"], 320);
    EXPECT_EQ(frames[0]["height"], 200);
    auto observation = events(lines, "observation");
    ASSERT_EQ(observation.size(), 1u);
    EXPECT_EQ(observation[0]["frames"], frames.size());
    EXPECT_GT(observation[0]["rate"].get<double>(), 0.0);
    EXPECT_EQ(int(frames.size()), student_->screenshots);
    EXPECT_EQ(events(lines, "done").size(), 1u);
}

}  // namespace

TEST(InstructorInvite, PinsCompareWholeAndOptionsNeedEachOther) {
    EXPECT_TRUE(instructor::pinsMatch("4829", "4829"));
    for (const char* other : {"4828", "482", "48290", "", "4829\n"}) EXPECT_FALSE(instructor::pinsMatch("4829", other)) << other;
    const std::string course = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007";
    auto invite = instructor::parseOptions({"--course", course, "--invite", "--pin", "4829", "--on-invitation", "OVKFetchCoursesRequest"});
    ASSERT_TRUE(invite) << invite.error().localizedDescription();
    EXPECT_TRUE(invite->invite);
    EXPECT_TRUE(invite->onInvitation);
    EXPECT_FALSE(instructor::parseOptions({"--course", course, "--invite"}));                           // no PIN
    EXPECT_TRUE(instructor::parseOptions({"--course", course, "--invite", "--force-verdict", "success"}));
    EXPECT_FALSE(instructor::parseOptions({"--course", course, "--invite", "--force-verdict", "failure"}));
    EXPECT_FALSE(instructor::parseOptions({"--course", course, "--accept-any-student", "--pin", "1"}));  // without --invite
}
