// The internal test mode: only an internal build started with "Testing"
// turns it on; each test case answers the roster fetch and the recent users
// from the environment; bad JSON gives none; the assigned student's password
// stays a secret; and the registry resets the window's singletons.
#include "AppDelegate.h"
#include "DVYResetableSingleton_Test.h"
#include "DVYTestSupport.h"
#include "DVYUIUpdateSupport.h"
#include "DoorveyTestSupport.h"
#include "Foundation/JSON.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class TestSupport : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    dvytest::TemporaryRoot root;
    std::shared_ptr<vorn::UserDefaults> defaults = *vorn::UserDefaults::make("com.quorvin.Doorvey", root.path + "/Preferences");

    std::shared_ptr<const DVYTestSupport> setUp(const DVYTestSupport::Environment& environment, bool internal = true,
                                                std::vector<std::string> arguments = {"Doorvey", "Testing"}) {
        return DVYTestSupport::setupTestEnvironmentIfNeeded(internal, arguments, environment, defaults.get());
    }
    // What the test case's roster fetch answers: (answered, configuration).
    static std::pair<bool, std::optional<vorn::Dictionary>> fetch(const DVYTestSupport& test, std::function<void()> after = {}) {
        auto source = test.configurationSource(std::move(after));
        if (!source) return {false, std::nullopt};
        std::pair<bool, std::optional<vorn::Dictionary>> out{false, std::nullopt};
        source([&out](std::optional<vorn::Dictionary> configuration, std::optional<vorn::Error> error) {
            EXPECT_FALSE(error);
            out = {true, std::move(configuration)};
        });
        return out;
    }
};

const std::string kRoster = vorn::JSON::encode(dvytest::rosterProfile());

TEST_F(TestSupport, OnlyAnInternalBuildStartedWithTestingTurnsItOn) {
    const DVYTestSupport::Environment environment{{"TestCase", "ClassScreenTest"}, {"ClassConfigurationInfo", kRoster},
                                                  {"hardwareWithoutHome", "YES"}};
    struct Case {
        bool internal;
        std::vector<std::string> arguments;
        bool on;
    } cases[] = {
        {false, {"Doorvey", "Testing"}, false},
        {true, {"Doorvey"}, false},
        {true, {"Doorvey", "testing"}, false},  // the literal value only
        {true, {"Doorvey", "--root", "/r", "Testing"}, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(defaults->removeObjectForKey("DVYLocalAuthOnly"));
        auto test = setUp(environment, c.internal, c.arguments);
        EXPECT_EQ(bool(test), c.on) << c.internal << " " << c.arguments.back();
        EXPECT_EQ(DVYTestSupport::underTestingEnvironment(c.internal, c.arguments), c.on);
        EXPECT_EQ(defaults->boolForKey("DVYLocalAuthOnly"), c.on) << "no defaults change outside test mode";
    }
}

TEST_F(TestSupport, EachTestCaseAnswersTheFetchAndTheRecentUsers) {
    const std::string recent = R"({"username":"ada","displayName":"Ada Lovelace","givenName":"Ada"})";
    struct Case {
        DVYTestSupport::Environment environment;
        DVYTestSupport::TestCase testCase;
        bool replacesFetch;
        bool hasConfiguration;
        std::size_t recentUsers;
    } cases[] = {
        {{{"TestCase", "ClassScreenTest"}, {"ClassConfigurationInfo", kRoster}}, DVYTestSupport::TestCase::ClassScreen, true, true, 0},
        {{{"TestCase", "ClassScreenTest"}, {"ClassConfigurationInfo", "{\"users\": ["}}, DVYTestSupport::TestCase::ClassScreen, true, false, 0},
        {{{"TestCase", "ClassScreenTest"}, {"ClassConfigurationInfo", "[1, 2]"}}, DVYTestSupport::TestCase::ClassScreen, true, false, 0},
        {{{"TestCase", "QuorvinIDScreenTest"}, {"ClassConfigurationInfo", kRoster}}, DVYTestSupport::TestCase::QuorvinIDScreen, true, false, 0},
        {{{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", recent}}, DVYTestSupport::TestCase::RecentUserScreen, true, false, 1},
        {{{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", "not json"}}, DVYTestSupport::TestCase::RecentUserScreen, true, false, 0},
        {{{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", "{}"}}, DVYTestSupport::TestCase::RecentUserScreen, true, false, 0},
        {{{"TestCase", "OtherTest"}, {"ClassConfigurationInfo", kRoster}}, DVYTestSupport::TestCase::None, false, false, 0},
        {{}, DVYTestSupport::TestCase::None, false, false, 0},
    };
    for (const auto& c : cases) {
        auto test = setUp(c.environment);
        ASSERT_TRUE(test);
        const std::string name = c.environment.count("TestCase") ? c.environment.at("TestCase") : "none";
        EXPECT_EQ(test->testCase(), c.testCase) << name;
        auto [answered, configuration] = fetch(*test);
        EXPECT_EQ(answered, c.replacesFetch) << name;
        EXPECT_EQ(configuration.has_value(), c.hasConfiguration) << name;
        if (c.hasConfiguration) {
            EXPECT_EQ(*configuration, dvytest::rosterProfile());
        }
        EXPECT_EQ(test->replacesRecentUsers(), c.testCase == DVYTestSupport::TestCase::RecentUserScreen) << name;
        EXPECT_EQ(test->recentUsers().size(), c.recentUsers) << name;
        EXPECT_EQ(test->disablesLogViewer(), c.testCase == DVYTestSupport::TestCase::QuorvinIDScreen) << name;
        EXPECT_FALSE(test->assignedStudent()) << name;
    }
    auto test = setUp({{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", recent}});
    ASSERT_EQ(test->recentUsers().size(), 1u);
    EXPECT_EQ(test->recentUsers().front()->username(), "ada");
    EXPECT_EQ(test->recentUsers().front()->displayName(), "Ada Lovelace");
}

TEST_F(TestSupport, TheAssignedStudentIsChosenAfterEachFetchAndItsPasswordIsNeverLogged) {
    vorn::LogCapture log(vorn::LogLevel::Debug);
    auto test = setUp({{"TestCase", "AssignStudentScreenTest"}, {"ClassConfigurationInfo", kRoster},
                       {"DVYAssignedStudentIDKey", "s1"}, {"DVYAssignedClassKey", "01"},
                       {"DVYAssignedStudentPasswordKey", "hunter2-secret"}});
    ASSERT_TRUE(test);
    ASSERT_TRUE(test->assignedStudent());
    const auto& student = *test->assignedStudent();
    EXPECT_EQ(student.studentIdentifier, "s1");
    EXPECT_EQ(student.classID, "1");  // read as an integer
    ASSERT_TRUE(student.password);
    const auto bytes = student.password->bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hunter2-secret");
    int chosen = 0;
    auto [answered, configuration] = fetch(*test, [&chosen] { ++chosen; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(configuration);
    fetch(*test, [&chosen] { ++chosen; });
    EXPECT_EQ(chosen, 2);  // after each fetch
    EXPECT_TRUE(log.contains("Setting up test environment for assign student view"));
    EXPECT_FALSE(log.containsSubstring("hunter2"));

    // No password in the environment: none (the welcome screen asks), and a class that is no number is 0.
    auto without = setUp({{"TestCase", "AssignStudentScreenTest"}, {"DVYAssignedStudentIDKey", "s1"}, {"DVYAssignedClassKey", "x"}});
    EXPECT_FALSE(without->assignedStudent()->password);
    EXPECT_EQ(without->assignedStudent()->classID, "0");
    EXPECT_FALSE(fetch(*without).second) << "no configuration in the environment";
}

TEST_F(TestSupport, SwitchesNeedExactlyYES) {
    auto on = setUp({{"hardwareWithoutHome", "YES"}, {"alternativeWifiPickerTrigger", "YES"}, {"fastLaunch", "YES"},
                     {"DVYTestShowFakeFooterNote", "YES"}, {"deviceLockScreenFootnote", "Return to the office"}});
    EXPECT_TRUE(on->hardwareWithoutHome());
    EXPECT_TRUE(on->alternativeWifiPickerTrigger());
    EXPECT_TRUE(on->fastLaunch());
    ASSERT_TRUE(on->fakeFooterNote());
    EXPECT_EQ(on->fakeFooterNote()->lockScreenFootnote, "Return to the office");
    EXPECT_EQ(on->fakeFooterNote()->assetTag, "");  // missing: empty
    auto off = setUp({{"hardwareWithoutHome", "yes"}, {"alternativeWifiPickerTrigger", "1"}, {"fastLaunch", ""},
                      {"DVYTestShowFakeFooterNote", "NO"}});
    EXPECT_FALSE(off->hardwareWithoutHome());
    EXPECT_FALSE(off->alternativeWifiPickerTrigger());
    EXPECT_FALSE(off->fastLaunch());
    EXPECT_FALSE(off->fakeFooterNote());
}

TEST_F(TestSupport, TheRegistryResetsTheWindowsSingletons) {
    const auto names = DVYResetableSingleton_Test::registeredClassNames();
    for (const char* name : {"DVYUIUpdateSupport", "DVYSetupController"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_FALSE(DVYResetableSingleton_Test::registerClass("DVYUIUpdateSupport", [] {}));
    auto& gate = DVYUIUpdateSupport::sharedInstance();
    gate.beginDisablingViewUpdatesForReason("test");
    ASSERT_TRUE(gate.isViewUpdateDisabled());
    DVYResetableSingleton_Test::resetAll();
    EXPECT_FALSE(gate.isViewUpdateDisabled());
}

TEST_F(TestSupport, EveryScreenShowsWhileLockedOnlyInAStudentsSession) {
    EXPECT_TRUE(AppDelegate::shouldShowEveryScreenWhileLocked(vorn::UMUser(501, "ada", "Ada")));
    EXPECT_FALSE(AppDelegate::shouldShowEveryScreenWhileLocked(vorn::UMUser(248, "login", "Login", true)));
    EXPECT_FALSE(AppDelegate::shouldShowEveryScreenWhileLocked(vorn::Expected<vorn::UMUser>(std::unexpected(vorn::Error("test", 1)))));
}

}  // namespace
