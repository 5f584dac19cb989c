// The test mode in the window: its answers reach the platform's seams, each
// test case shows its screen, the user-switch test's banner shows, hides and
// cancels, and its hint screen ends the test; a student's session shows every
// controller while locked.
#include "AppDelegate.h"
#include "DVYGreetdeckViewController.h"
#include "DVYHomeButtonController.h"
#include "DVYPerformanceTestHintViewController.h"
#include "DVYPlatformServices_Vorn.h"
#include "DVYPopUpController.h"
#include "DVYPopUpScreens.h"
#include "DVYRosterhub.h"
#include "DVYTestEnvironment.h"
#include "DVYUserSwitchTestOngoingIndicatorController.h"
#include "DVYWindowTest.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/JSON.h"
#include "Foundation/NotificationCenter.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKConstants.h"
#include "UI/AlertController.h"
#include "UI/Animation.h"
#include "UI/BasicAnimation.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

vorn::Dictionary roster() {
    auto user = [](const char* id, const char* name, const char* full) {
        return vorn::Dictionary{{kOVKEDUUserIdentifierKey, id}, {kOVKEDUUserQuorvinIDKey, name}, {kOVKEDUUserNameKey, full}};
    };
    vorn::Array users{user("s1", "ada", "Ada Lovelace"), user("s2", "alan", "Alan Turing")};
    vorn::Array groups{
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 1}, {kOVKEDUGroupNameKey, "Biology"}, {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1", "s2"}}},
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 2}, {kOVKEDUGroupNameKey, "Art"}, {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s2"}}}};
    return vorn::Dictionary{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}, {"LYSchoolNameKey", "Hill School"}};
}

class TestSupportScreens : public DVYWindowTest {
protected:
    void TearDown() override {
        DKHomeScreenServices::setHomeButtonTypeOverride(std::nullopt);
        vorn::MCProfileConnection::sharedConnection().setFootnoteAndAssetTagOverride(std::nullopt);
        DVYHomeButtonController::sharedController().setSinglePressPostsDoubleTap(false);
        DVYSetupController::setRecentUsersSource(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        ViewController::setShowsEveryControllerWhileLocked(false);
        DVYWindowTest::TearDown();
    }
    std::shared_ptr<const DVYTestSupport> testMode(const DVYTestSupport::Environment& environment) {
        return DVYTestSupport::setupTestEnvironmentIfNeeded(true, {"Doorvey", "Testing"}, environment, nullptr);
    }
    // The window's start-up with the test case's seams: the roster fetch through the test's source.
    std::shared_ptr<AppDelegate> launch(const DVYTestSupport& test, const std::shared_ptr<DVYPlatformServices_Vorn>& services) {
        DVYTestEnvironment::applyToPlatform(test, *services);
        std::shared_ptr<AppDelegate> delegate;
        delegate = AppDelegate::make(services, navigation.get(), nullptr,
                                     DVYTestEnvironment::configurationSource(test, [&delegate] { return delegate; }));
        delegate->setTestSupport(std::shared_ptr<const DVYTestSupport>(&test, [](const DVYTestSupport*) {}));
        navigation->setViewControllers(setup.viewControllerStack(), false);
        delegate->fetchConfiguration();
        vorn::DispatchQueue::global().drain();  // the fetch asks its source there, then hands the answer to the writer
        delegate->rosterController()->drainWriter();
        ui.advanceBy(1.0);  // applied, the display committed, the stack shown
        return delegate;
    }
};

TEST_F(TestSupportScreens, TheAnswersReachThePlatformsSeams) {
    const std::string recent = R"({"username":"zed","displayName":"Zed"})";
    auto test = testMode({{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", recent}, {"hardwareWithoutHome", "YES"},
                          {"alternativeWifiPickerTrigger", "YES"}, {"DVYTestShowFakeFooterNote", "YES"},
                          {"deviceLockScreenFootnote", "If found, return to room 12"}});
    ASSERT_TRUE(test);
    DVYPlatformServices_Vorn services;
    EXPECT_EQ(DKHomeScreenServices::shared().homeButtonType(), 1);
    DVYTestEnvironment::applyToPlatform(*test, services);
    EXPECT_EQ(DKHomeScreenServices::shared().homeButtonType(), 2);
    EXPECT_EQ(services.homeButtonType(), 2);
    auto& managed = vorn::MCProfileConnection::sharedConnection();
    EXPECT_EQ(managed.lockScreenFootnote(), std::optional<std::string>("If found, return to room 12"));
    EXPECT_EQ(managed.assetTag(), std::nullopt);  // none in the environment
    LYUserArray fetched;
    services.fetchRecentUsers([&fetched](LYUserArray users, std::optional<vorn::Error>) { fetched = std::move(users); });
    EXPECT_TRUE(fetched.empty()) << "answered on the main queue";
    loop.runUntilIdle();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched.front()->username(), "zed");

    // The other Wi-Fi trigger: a single press posts the double tap.
    int doubleTaps = 0, singleTaps = 0;
    auto& center = vorn::NotificationCenter::defaultCenter();
    auto d = center.addObserver(DVYHomeButtonDoubleTapNofication, nullptr, [&](const vorn::Notification&) { ++doubleTaps; });
    auto s = center.addObserver(DVYHomeButtonSingleTapNofication, nullptr, [&](const vorn::Notification&) { ++singleTaps; });
    auto& buttons = DVYHomeButtonController::sharedController();
    buttons.activateTapType(0);
    buttons.consumeSinglePressUpForButtonKind(kDKButtonKindHome);
    EXPECT_EQ(doubleTaps, 1);
    EXPECT_EQ(singleTaps, 0);
    buttons.deactivateTapType(0);
    center.removeObserver(d);
    center.removeObserver(s);
}

TEST_F(TestSupportScreens, EachTestCaseShowsItsScreen) {
    const std::string configuration = vorn::JSON::encode(roster());
    struct Case {
        DVYTestSupport::Environment environment;
        const char* screen;
        const char* snap;
    } cases[] = {
        {{{"TestCase", "ClassScreenTest"}, {"ClassConfigurationInfo", configuration}}, "DVYClassTableViewController", "class-screen-test"},
        {{{"TestCase", "QuorvinIDScreenTest"}}, "DVYQuorvinIDSignInViewController", "quorvin-id-screen-test"},
        {{{"TestCase", "RecentUserScreenTest"}, {"RecentUserInfo", R"({"username":"zed","displayName":"Zed"})"}},
         "DVYRecentUserGridView", "recent-user-screen-test"},
        {{{"TestCase", "AssignStudentScreenTest"}, {"ClassConfigurationInfo", configuration}, {"DVYAssignedStudentIDKey", "s1"},
          {"DVYAssignedClassKey", "1"}},
         "DVYAssignedStudentViewController", "assign-student-screen-test"},
    };
    for (const auto& c : cases) {
        auto test = testMode(c.environment);
        ASSERT_TRUE(test);
        auto window = showNavigation();
        auto services = std::make_shared<DVYPlatformServices_Vorn>();
        if (test->replacesRecentUsers()) DVYSetupController::setRecentUsersSource([test] { return test->recentUsers(); });
        auto delegate = launch(*test, services);
        ASSERT_TRUE(navigation->topViewController()) << c.screen;
        EXPECT_EQ(navigation->topViewController()->screenName(), c.screen);
        ui.snapshot(*window, c.snap);
        DVYSetupController::setRecentUsersSource(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        DVYUIUpdateSupport::reset();
    }
}

TEST_F(TestSupportScreens, HardwareWithoutHomeShowsTheWelcomeScreensSwipeForms) {
    auto test = testMode({{"TestCase", "AssignStudentScreenTest"}, {"ClassConfigurationInfo", vorn::JSON::encode(roster())},
                          {"DVYAssignedStudentIDKey", "s1"}, {"DVYAssignedClassKey", "1"}, {"hardwareWithoutHome", "YES"}});
    ASSERT_TRUE(test);
    auto window = showNavigation();
    auto delegate = launch(*test, std::make_shared<DVYPlatformServices_Vorn>());
    auto assigned = std::dynamic_pointer_cast<DVYGreetdeckViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->screenName(), "DVYAssignedStudentViewController");
    EXPECT_TRUE(assigned->greetdeckView()->isSwipeDevice());
    EXPECT_TRUE(assigned->greetdeckView()->dynamicHomeAffordance());
    ui.snapshot(*window, "assign-student-no-home");

    // The guest: its screen from the root screen's guest button.
    navigation->setViewControllers(setup.viewControllerStack(), false);
    ui.advanceBy(0.5);
    auto rootScreen = std::dynamic_pointer_cast<DVYMajorViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(rootScreen);
    rootScreen->bottomRightVibrantButtonTapped();
    ui.advanceBy(0.6);
    auto guest = std::dynamic_pointer_cast<DVYGreetdeckViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->screenName(), "DVYAnonymousViewController");
    EXPECT_TRUE(guest->greetdeckView()->isSwipeDevice());
    ui.snapshot(*window, "guest-no-home");
}

TEST_F(TestSupportScreens, TheBannerShowsHidesAndCancels) {
    auto window = showChosenStack();
    int cancels = 0, firstCancels = 0;
    std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController> indicator;
    DVYUserSwitchTestOngoingIndicatorController::presentWithCancelAction(indicator, [&firstCancels] { ++firstCancels; }, window);
    auto made = indicator;
    // A second request keeps the controller and replaces only its cancel action.
    DVYUserSwitchTestOngoingIndicatorController::presentWithCancelAction(indicator, [&cancels] { ++cancels; }, window);
    EXPECT_EQ(indicator, made);
    ui.advanceBy(0.3);
    auto banner = indicator->indicatorView();
    ASSERT_EQ(banner->superview(), window);
    EXPECT_EQ(banner->frame(), Rect((768 - 330) / 2.0, 60, 330, 40));
    EXPECT_EQ(banner->textLabel()->text(), "User Switch Test Ongoing");
    EXPECT_EQ(banner->cancelButton()->frame(), Rect(240, 10, 80, 20));
    ui.snapshot(*window, "banner");

    // Cancel with an action: the action runs and the banner stays (red) until hidden.
    ASSERT_TRUE(ui.tap(*banner->cancelButton()));
    ui.advanceBy(0.2);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(firstCancels, 0);
    EXPECT_EQ(banner->superview(), window);
    ui.snapshot(*window, "banner-cancelled");

    // The login service hides it: the action runs again, the banner fades and goes.
    indicator->hide();
    EXPECT_EQ(cancels, 2);
    ui.advanceBy(0.1);
    EXPECT_EQ(banner->superview(), window) << "still fading";
    ui.advanceBy(0.2);
    EXPECT_FALSE(banner->superview());
    EXPECT_EQ(banner->alpha(), 0);

    // Shown again, it fades back in; without an action, Cancel hides it.
    indicator->setCancelButtonActionBlock(nullptr);
    indicator->show();
    ui.advanceBy(0.3);
    EXPECT_EQ(banner->alpha(), 1);
    EXPECT_EQ(banner->superview(), window);
    indicator->cancelButtonTapped();
    ui.advanceBy(0.5);
    EXPECT_FALSE(banner->superview());
}

TEST_F(TestSupportScreens, TheHintScreenShowsAsPopUp3AndOKEndsIt) {
    auto window = showChosenStack();
    DVYInstallPopUpScreens();
    auto& popUps = DVYPopUpController::sharedInstance();
    popUps.setNavigationController(navigation.get());
    popUps.showPopUp(3, nullptr, nullptr);
    ui.advanceBy(0.5);
    auto hint = std::dynamic_pointer_cast<DVYPerformanceTestHintViewController>(navigation->presentedViewController());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->view()->accessibilityIdentifier(), "DVYPerfTestHintView");
    EXPECT_EQ(DVYPlainText(hint->headerTextLabel()->attributedText()),
              "\nUser Switch Test Done\n\nIf you triggered the test by \"localPerfTestStart ...\", please ssh into this device and "
              "execute:\n\nlobbyctl localPerfTestEnd");
    EXPECT_EQ(DVYPlainText(hint->secondTextLabel()->attributedText()),
              "If you triggered the test by \"localUserSwitchTestStart ...\", please ssh into this device and execute:\n\n"
              "lobbyctl localUserSwitchTestEnd");
    const Rect bounds = hint->view()->bounds();
    EXPECT_EQ(hint->stackView()->frame(), Rect(10, 5, bounds.width() - 20, bounds.height() - 10));
    ui.snapshot(*window, "hint-screen");
    ASSERT_TRUE(ui.tap(*hint->okButton()));
    ui.advanceBy(0.5);
    EXPECT_FALSE(navigation->presentedViewController());
    popUps.setNavigationController(nullptr);
}

TEST_F(TestSupportScreens, AStudentsSessionShowsEveryControllerWhileLocked) {
    auto alert = AlertController::make("Title", "Message", AlertStyle::Alert);
    auto screen = std::make_shared<DVYPerformanceTestHintViewController>();
    auto login = DVYNavigationController::make();
    EXPECT_FALSE(alert->canShowWhileLocked());  // the login user's session
    EXPECT_TRUE(login->canShowWhileLocked());     // the window's own answer for itself
    ViewController::setShowsEveryControllerWhileLocked(AppDelegate::shouldShowEveryScreenWhileLocked(vorn::UMUser(501, "ada", "Ada")));
    EXPECT_TRUE(alert->canShowWhileLocked());
    EXPECT_TRUE(screen->canShowWhileLocked());
}

}  // namespace

namespace {

TEST_F(TestSupportScreens, AFastLaunchRelaunchesOnEveryActivationButTheFirstAtAHundredTimesTheSpeed) {
    bool activatedBefore = false;
    EXPECT_FALSE(DVYTestEnvironment::fastLaunchActivation(activatedBefore));
    EXPECT_EQ(Animator::speed(), 100);
    EXPECT_TRUE(DVYTestEnvironment::fastLaunchActivation(activatedBefore));
    EXPECT_TRUE(DVYTestEnvironment::fastLaunchActivation(activatedBefore));
    Animator::setSpeed(1);
    BasicAnimation::setDragCoefficient(1);

    // The teardown: the window's views and root go, and the gate is reset.
    std::shared_ptr<Window> window = showChosenStack();
    std::weak_ptr<Window> old = window;
    DVYUIUpdateSupport::sharedInstance().beginDisablingViewUpdatesForReason("fast launch");
    DVYTestEnvironment::cleanUpEverything(window);
    EXPECT_FALSE(window);
    EXPECT_FALSE(DVYUIUpdateSupport::sharedInstance().isViewUpdateDisabled());
    if (auto still = old.lock()) {  // the test environment keeps its own reference
        EXPECT_TRUE(still->subviews().empty());
        EXPECT_FALSE(still->rootViewController());
    }
}

}  // namespace
