// The login window's test mode, for automated UI tests and user-switch
// performance tests. It is on only on an internal build started with the
// argument "Testing"; then the environment picks a test case and the other
// switches, read once at start-up:
//
//   auto test = DVYTestSupport::setupTestEnvironmentIfNeeded(internal, arguments, environment, defaults);
//   if (test) source = test->configurationSource(afterEachFetch);   // nullptr: production, nothing changes
//
// The start-up code applies each answer through its own seam (the roster's
// configuration source, the recent users, the home-button type, the Wi-Fi
// trigger, the managed footnote, fast launch); outside test mode there is no
// object, so nothing of it runs. The assigned student's password is kept as
// SecretData and never logged.
#pragma once

#include "DVYClassRosterController.h"
#include "Foundation/SecretData.h"
#include "Foundation/UserDefaults.h"
#include "Lobby/LYUser.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVYTestSupport {
public:
    using Environment = std::map<std::string, std::string>;
    enum class TestCase { None, ClassScreen, QuorvinIDScreen, AssignStudentScreen, RecentUserScreen };
    struct AssignedStudent {
        std::string studentIdentifier;
        std::string classID;  // the integer of "DVYAssignedClassKey", as text
        std::shared_ptr<const vorn::SecretData> password;  // none when the environment has none
    };
    struct FooterNote {
        std::string lockScreenFootnote, assetTag;  // empty when the environment has none
    };

    // An internal build and the process argument "Testing".
    static bool underTestingEnvironment(bool isInternalBuild, const std::vector<std::string>& arguments);
    // The process's environment, for setupTestEnvironmentIfNeeded.
    static Environment processEnvironment();
    // Nothing outside test mode (no defaults change either); in test mode sets
    // "DVYLocalAuthOnly" in `defaults` and reads the test case and switches.
    static std::shared_ptr<const DVYTestSupport> setupTestEnvironmentIfNeeded(bool isInternalBuild,
                                                                              const std::vector<std::string>& arguments,
                                                                              const Environment& environment,
                                                                              vorn::UserDefaults* defaults);

    TestCase testCase() const { return testCase_; }
    // The roster fetch of the test case: the class and assign-student cases answer the
    // "ClassConfigurationInfo" dictionary (none when it does not parse), the Quorvin ID and
    // recent-user cases no configuration, all without an error; `afterEachFetch` runs after each
    // answer of the assign-student case. Empty (the real fetch) without a test case.
    DVYClassRosterController::Source configurationSource(std::function<void()> afterEachFetch = {}) const;
    // The recent-user case's one user made from "RecentUserInfo" (none when it does not parse).
    bool replacesRecentUsers() const { return testCase_ == TestCase::RecentUserScreen; }
    const LYUserArray& recentUsers() const { return recentUsers_; }
    bool disablesLogViewer() const { return testCase_ == TestCase::QuorvinIDScreen; }
    const std::optional<AssignedStudent>& assignedStudent() const { return assignedStudent_; }
    bool hardwareWithoutHome() const { return hardwareWithoutHome_; }
    bool alternativeWifiPickerTrigger() const { return alternativeWifiPickerTrigger_; }
    const std::optional<FooterNote>& fakeFooterNote() const { return fakeFooterNote_; }
    bool fastLaunch() const { return fastLaunch_; }

private:
    TestCase testCase_ = TestCase::None;
    std::optional<vorn::Dictionary> configuration_;
    LYUserArray recentUsers_;
    std::optional<AssignedStudent> assignedStudent_;
    bool hardwareWithoutHome_ = false;
    bool alternativeWifiPickerTrigger_ = false;
    std::optional<FooterNote> fakeFooterNote_;
    bool fastLaunch_ = false;
};
