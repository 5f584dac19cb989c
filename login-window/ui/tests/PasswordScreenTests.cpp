// The password screen on the home screen's keypad: styles, the hint, the
// failure text, the back-off countdown on the manual clock (also a back-off
// the manager already holds when the screen loads), the keypad's fade-in and
// the keypad's callbacks passed on, the login a stacked screen starts itself,
// and PNGs of each.
#include "../../tests/LoginFlowFakes.h"
#include "DVYNavigationController.h"
#include "DVYPasscodeViewController.h"
#include "DVYStyle.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserLoginPasswordViewController.h"
#include "Foundation/Date.h"
#include "Foundation/TestRunLoop.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn::ui;

namespace {

std::shared_ptr<LYUser> student(std::int64_t passwordType) {
    auto user = LYUser::make();
    user->setUsername("alice@school.example");
    user->setDisplayName("Alice Liddell");
    user->setPasswordType(passwordType);
    return user;
}

// A password screen put straight on the stack (as for a user an error logged out), its login on fakes.
struct StackedScreen {
    std::shared_ptr<dvytest::FakeLoginServices> services = std::make_shared<dvytest::FakeLoginServices>();
    std::shared_ptr<DVYAuthenticationController> flow;
    std::shared_ptr<DVYNavigationController> navigation = DVYNavigationController::make();
};

template <int W, int H>
class PasswordScreenOn : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {W, H}};
    std::shared_ptr<Window> window;
    std::shared_ptr<DVYUserLoginPasswordViewController> screen;
    std::string folder;
    std::shared_ptr<vorn::UMUserManagerState> state;

    void SetUp() override {
        DVYUIUpdateSupport::reset();
        char pattern[] = "/tmp/password-screen-XXXXXX";
        folder = ::mkdtemp(pattern);
        state = std::make_shared<vorn::UMUserManagerState>(folder + "/State.plist");
    }
    void TearDown() override {
        DVYUIUpdateSupport::reset();
        std::filesystem::remove_all(folder);
    }
    void show(std::int64_t passwordType, std::optional<std::string> hint = std::nullopt, double settle = 0.5) {
        screen = std::make_shared<DVYUserLoginPasswordViewController>();
        screen->setUserInfo(student(passwordType));
        screen->setPasscodeHintText(std::move(hint));
        screen->setUserManager(std::make_shared<vorn::UMUserManager>(state));
        window = ui.show(screen);
        window->setBackgroundColor(Color::rgb(0.10, 0.13, 0.22));
        ui.advanceBy(settle);
    }
    // The manager's users, each with the back-off it holds (seconds from now; 0: none).
    void storeUsers(const std::vector<std::pair<std::string, double>>& users) {
        ASSERT_TRUE(state->update([&](vorn::Dictionary& d) {
            vorn::Array list;
            vorn::Dictionary backOff;
            std::uint32_t uid = 501;
            for (const auto& [name, seconds] : users) {
                list.emplace_back(vorn::UMUser(uid++, name, "Alice Liddell").toDictionary());
                if (seconds > 0 && !backOff.dictionary(name))
                    backOff.set(name, vorn::Dictionary{{"failures", std::int64_t(5)},
                                                       {"notBefore", vorn::Date::now().timeIntervalSinceReferenceDate() + seconds}});
            }
            d.set("Users", std::move(list));
            d.set("BackOff", std::move(backOff));
        }));
    }
    StackedScreen showStacked() {
        StackedScreen stacked;
        std::shared_ptr<vorn::DispatchQueue> main(std::shared_ptr<void>(), &vorn::DispatchQueue::main());
        stacked.flow = std::make_shared<DVYAuthenticationController>(stacked.services, main);
        window = ui.show(stacked.navigation);
        window->setBackgroundColor(Color::rgb(0.10, 0.13, 0.22));
        screen = std::make_shared<DVYUserLoginPasswordViewController>();
        screen->setUserInfo(student(3));
        screen->setPasscodeHintText("LOGIN_FAILED");
        screen->setUserManager(std::make_shared<vorn::UMUserManager>(state));
        screen->setAuthenticationController(stacked.flow.get());
        stacked.navigation->setViewControllers({screen}, false);
        ui.advanceBy(0.5);
        return stacked;
    }
    std::optional<std::string> hint() const {
        const auto& label = screen->passcodeView()->hintLabel();
        return label->isHidden() ? std::nullopt : std::optional<std::string>(label->text());
    }
};
using PasswordScreen = PasswordScreenOn<768, 1024>;
using PasswordScreenLandscape = PasswordScreenOn<1024, 768>;

TEST_F(PasswordScreen, KeypadStyleFollowsThePasswordType) {
    const std::pair<std::int64_t, int> cases[] = {{2, 0}, {1, 1}, {0, 3}, {7, 3}};
    for (auto [type, style] : cases) {
        show(type, "Enter the password for Alice Liddell");
        EXPECT_EQ(screen->style(), style) << type;
        EXPECT_EQ(screen->passcodeView()->passcodeView()->style(), style);
        EXPECT_EQ(hint(), "Enter the password for Alice Liddell");
        EXPECT_FALSE(ui.snapshot(*window, "password-style-" + std::to_string(style)).empty());
    }
}

TEST_F(PasswordScreen, BackOffShowsTheMinutesReallyLeftAndHidesAtItsEnd) {
    struct Case {
        double seconds;
        std::vector<std::pair<double, std::optional<std::string>>> steps;  // after advancing, the hint
    };
    const Case cases[] = {
        {300, {{0, "Try again in 5 minutes."}, {60, "Try again in 4 minutes."}, {60, "Try again in 3 minutes."},
               {60, "Try again in 2 minutes."}, {59, "Try again in 2 minutes."}, {1, "Try again in 1 minute."}, {60, std::nullopt}}},
        {61, {{0, "Try again in 2 minutes."}, {1, "Try again in 1 minute."}, {60, std::nullopt}}},
        {30, {{0, "Try again in 1 minute."}, {30, std::nullopt}}},
        {0, {{0, std::nullopt}}},
    };
    for (const auto& c : cases) {
        show(3);
        screen->passcodeViewController()->startPasscodeVerificationBackoff(c.seconds);
        for (const auto& [advance, expected] : c.steps) {
            ui.advanceBy(advance);
            EXPECT_EQ(hint(), expected) << c.seconds << " s, after " << advance;
        }
    }
    show(3);
    screen->passcodeViewController()->startPasscodeVerificationBackoff(300);
    ui.advanceBy(0);
    EXPECT_FALSE(ui.snapshot(*window, "password-countdown").empty());
}

TEST_F(PasswordScreen, ABackOffTheManagerHoldsCountsDownFromTheMomentTheScreenLoads) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, double>> users;
        std::vector<std::pair<double, std::optional<std::string>>> steps;  // after advancing, the hint
    };
    const Case cases[] = {
        {"five minutes", {{"alice@school.example", 300}},
         {{0, "Try again in 5 minutes."}, {60, "Try again in 4 minutes."}, {180, "Try again in 1 minute."}, {60, std::nullopt}}},
        {"under a minute", {{"alice@school.example", 45}}, {{0, "Try again in 1 minute."}, {44, "Try again in 1 minute."}, {1, std::nullopt}}},
        {"another user's", {{"bob@school.example", 300}}, {{0, "Enter your password"}}},
        {"none", {{"alice@school.example", 0}}, {{0, "Enter your password"}}},
    };
    for (const auto& c : cases) {
        storeUsers(c.users);
        show(3, "Enter your password", 0);
        for (const auto& [advance, expected] : c.steps) {
            ui.advanceBy(advance);
            EXPECT_EQ(hint(), expected) << c.what << ", after " << advance;
        }
    }
    storeUsers({{"alice@school.example", 600}});
    show(2, std::nullopt, 0);
    EXPECT_EQ(hint(), "Try again in 10 minutes.") << "shown before the first frame";
    ui.advanceBy(0.5);  // the keypad's fade-in
    EXPECT_FALSE(ui.snapshot(*window, "password-stored-backoff").empty());
}

TEST_F(PasswordScreen, TheKeypadFadesInOnTheClockOnceTheScreenIsInTheWindow) {
    screen = std::make_shared<DVYUserLoginPasswordViewController>();
    screen->setUserManager(std::make_shared<vorn::UMUserManager>(state));
    screen->view();
    const auto& keypad = screen->passcodeView()->passcodeView();
    EXPECT_EQ(keypad->keypadPresentationAlpha(), 0) << "hidden until the view is in a window";
    EXPECT_FALSE(keypad->isKeypadVisible());
    window = ui.show(screen);
    ui.advanceBy(0.1);
    EXPECT_TRUE(keypad->isKeypadVisible());
    EXPECT_GT(keypad->keypadPresentationAlpha(), 0);
    EXPECT_LT(keypad->keypadPresentationAlpha(), 1) << "a quarter-second fade";
    ui.advanceBy(0.2);
    EXPECT_EQ(keypad->keypadPresentationAlpha(), 1);
}

namespace {
struct RecordingDelegate final : DVYPasscodeViewControllerDelegate {
    std::vector<std::string> calls;
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView&) override { calls.push_back("entered"); }
    void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView&) override { calls.push_back("cancel"); }
    void passcodeLockViewPasscodeDidChange(DHUIPasscodeLockView&) override { calls.push_back("changed"); }
    void passcodeLockViewEmergencyCallButtonPressed(DHUIPasscodeLockView&) override { calls.push_back("emergency"); }
};
}  // namespace

TEST_F(PasswordScreen, TheKeypadsCallsIncludingTheEmergencyCallReachTheDelegate) {
    show(2);
    const auto& keypad = screen->passcodeView()->passcodeView();
    EXPECT_FALSE(keypad->showsEmergencyCallButton()) << "the password screen hides it";
    auto delegate = std::make_shared<RecordingDelegate>();
    screen->passcodeViewController()->setDelegate(delegate);
    keypad->setShowsEmergencyCallButton(true);
    ui.settle();
    EXPECT_FALSE(ui.snapshot(*window, "password-emergency-call").empty());
    ASSERT_TRUE(ui.tap(*keypad->emergencyCallButton()));
    ui.type("1");
    ui.advanceBy(0.5);
    ASSERT_TRUE(ui.tap("Delete"));
    ui.advanceBy(0.5);
    ASSERT_TRUE(ui.tap("Cancel"));
    ui.advanceBy(0.5);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"emergency", "changed", "changed", "cancel"}));
}

TEST_F(PasswordScreen, AFailureShowsTheMessageAndHandsTheKeypadBack) {
    std::vector<std::string> entered;
    show(3);
    screen->setPasscodeEnteredAction([&entered](vorn::SecretData password, std::shared_ptr<DVYPasscodeVerificationResultResponder> responder) {
        entered.emplace_back(reinterpret_cast<const char*>(password.bytes().data()), password.size());
        responder->passcodeVerificationFailedWithErrorMessage("Your account name or password is incorrect.");
    });
    ui.type("wrong horse");
    ui.key(Qt::Key_Return);
    ui.advanceBy(0.5);
    ASSERT_EQ(entered, std::vector<std::string>{"wrong horse"});
    EXPECT_EQ(hint(), "Your account name or password is incorrect.");
    EXPECT_EQ(screen->passcodeView()->passcodeView()->passcode(), "") << "the keypad is cleared for a new entry";
    EXPECT_FALSE(ui.snapshot(*window, "password-failure").empty());
}

TEST_F(PasswordScreen, AStackedScreenStartsTheLoginOnceAndTakesItsPasswordWithoutPushingAnother) {
    auto [services, flow, navigation] = showStacked();
    EXPECT_EQ(services->calls, std::vector<std::string>{"fetchAuthMode"}) << "the login starts when the screen appears";
    screen->viewDidAppear(false);  // appearing again starts no second login
    ui.advanceBy(0.5);
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "fetchAuthMode"), 1);

    services->answerAuth = false;  // the password is what is checked here, not the rest of the login
    ui.type("correct horse");
    ui.key(Qt::Key_Return);
    ui.advanceBy(0.5);
    EXPECT_NE(std::find(services->calls.begin(), services->calls.end(), "authenticate with password"), services->calls.end())
        << "the typed password reaches the login";
    EXPECT_EQ(services->authPassword, "correct horse");
    ASSERT_EQ(navigation->viewControllers().size(), 1u) << "no second password screen is pushed";
    EXPECT_EQ(navigation->NavigationController::topViewController(), screen);
}

// A wrong password leaves the screen with the failure and its keypad; the next password it
// takes goes on with the same login and switches to the user.
TEST_F(PasswordScreen, AStackedScreenTakesASecondPasswordAfterAWrongOne) {
    auto [services, flow, navigation] = showStacked();

    services->authError = dvytest::accountError(vorn::kAccountErrorIncorrectCredentials);
    ui.type("wrong horse");
    ui.key(Qt::Key_Return);
    ui.advanceBy(0.5);
    EXPECT_EQ(services->authPassword, "wrong horse");
    ASSERT_TRUE(hint()) << "the failure shows";
    EXPECT_EQ(screen->passcodeView()->passcodeView()->passcode(), "");
    EXPECT_FALSE(ui.snapshot(*window, "stacked-password-after-a-wrong-one").empty());

    services->authError.reset();
    ui.type("correct horse");
    ui.key(Qt::Key_Return);
    ui.advanceBy(0.5);
    EXPECT_EQ(services->authPassword, "correct horse");
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "switch"), 1) << "the second password logs the user in";
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "fetchAuthMode"), 1) << "within the same login";
}

TEST_F(PasswordScreenLandscape, TheHintSitsLowerByHalfTheDifference) {
    show(0, "Enter the password for Alice Liddell");
    const double y = screen->passcodeView()->hintLabel()->frame().y();
    EXPECT_FALSE(ui.snapshot(*window, "password-landscape").empty());
    const auto& style = DVYStyle::sharedStyle();
    // Password type 0 takes keypad style 3. The portrait formula at this height, plus (W - H) / 2,
    // with the label's first baseline (a line's ascent) below its top.
    const double portrait = 768 - style.baselineHintInsetForPasscodeStyle(3);
    EXPECT_GT(y, portrait + 128);
    EXPECT_LT(y, portrait + 128 + 20);
}

}  // namespace
