// pupild as a process with the school roster of its root: a local client sees
// the roster's course, and after the course leaves the file a refresh of the
// roster removes it.
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Foundation/testing/ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"
#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"
#include "OrvelleKit/OVKRefreshRSVCoursesRequest.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kCourse = "5D2C4B6A-1E3F-4A5B-8C7D-9E0F1A2B3C4D:0003";
constexpr const char* kOtherCourse = "5D2C4B6A-1E3F-4A5B-8C7D-9E0F1A2B3C4D:0004";

class RSVProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pupild-rsv-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        ASSERT_NE(build, nullptr);
        daemonPath = std::string(build) + "/Student/pupild/pupild";
        char self[PATH_MAX];
        ASSERT_TRUE(::realpath("/proc/self/exe", self));
        ASSERT_TRUE(vorn::createDirectory(root + "/system/entitlements"));
        ASSERT_TRUE(vorn::writePropertyListFile(root + "/system/entitlements/tests.plist",
                                                vorn::Value(vorn::Dictionary{{self, vorn::Dictionary{{"com.quorvin.pupild-access", true}}}})));
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/Preferences"));
        ASSERT_TRUE(vorn::writePropertyListFile(
            root + "/system/Library/Preferences/com.quorvin.OrvelleKit.plist",
            vorn::Value(vorn::Dictionary{{"ClassSessionBeaconAddress", "127.0.0.1"}, {"ClassSessionBeaconPort", std::int64_t(0)}})));
    }
    void TearDown() override {
        if (client) client->invalidate();
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            vorn::testing::waitForChildExit(loop, pid, 10.0);
        }
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    void writeRoster(const std::vector<const char*>& courses) {
        vorn::Array list;
        for (const char* course : courses)
            list.emplace_back(vorn::Dictionary{{"Identifier", course},
                                               {"Name", std::string("Course ") + course},
                                               {"TrustedUsers", vorn::Array{vorn::Dictionary{{"Identifier", "t1"}, {"QuorvinID", "t1@school.example"}}}}});
        ASSERT_TRUE(vorn::createDirectory(root + "/system/Library/OrvelleKit"));
        ASSERT_TRUE(vorn::writePropertyListFile(OVKRSVConcreteRosterProvider::defaultFilePath(),
                                                vorn::Value(vorn::Dictionary{{"User", vorn::Dictionary{{"Identifier", "s1"}}}, {"Courses", list}})));
    }
    void startDaemon() {
        // The daemon leaves the roster out when it sees a test harness; this one plays a device.
        pid = vorn::testing::spawnChild({daemonPath, "--root", root}, {.in = {}, .out = "", .err = root + "/pupild.log"},
                                        {"VORN_TEST_BINARY_DIR", "GTEST_OUTPUT", "VORN_TESTING"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(root + "/run/com.quorvin.pupild"); }, 10.0))
            << log();
        client = QNDClientSession::make();
        client->setResultClasses(vorn::CodingClasses().add<OVKFetchCoursesResultObject>().add<OVKCourse>().add<OVKUser>());
        client->connect(QNDKIPTransport::connectToService("com.quorvin.pupild"));
    }
    std::shared_ptr<QNDOperation> send(std::shared_ptr<vorn::Coding> request) {
        auto operation = client->enqueuedOperationForRequest(std::move(request));
        EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0)) << log();
        return operation;
    }
    std::map<std::string, std::uint64_t> courses() {
        auto operation = send(std::make_shared<OVKFetchCoursesRequest>());
        std::map<std::string, std::uint64_t> typeByCourse;
        auto result = std::dynamic_pointer_cast<OVKFetchCoursesResultObject>(operation->resultObject());
        EXPECT_TRUE(result) << (operation->error() ? operation->error()->description() : "no result");
        if (result)
            for (const auto& course : result->courses()) typeByCourse[course->identifier().stringValue()] = course->type();
        return typeByCourse;
    }
    std::string log() {
        std::ifstream in(root + "/pupild.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    vorn::TestRunLoop loop;
    std::string root;
    std::string daemonPath;
    pid_t pid = -1;
    std::shared_ptr<QNDClientSession> client;
};

TEST_F(RSVProcess, TheRostersCoursesAreListedAndARefreshFollowsTheFile) {
    writeRoster({kCourse, kOtherCourse});
    startDaemon();
    EXPECT_EQ(courses(), (std::map<std::string, std::uint64_t>{{kCourse, 2}, {kOtherCourse, 2}}));
    writeRoster({kOtherCourse});
    EXPECT_EQ(courses().size(), 2u);  // the file is read again only when asked
    auto refresh = send(std::make_shared<OVKRefreshRSVCoursesRequest>());
    EXPECT_FALSE(refresh->error()) << refresh->error()->description();
    EXPECT_EQ(courses(), (std::map<std::string, std::uint64_t>{{kOtherCourse, 2}}));
}

}  // namespace
