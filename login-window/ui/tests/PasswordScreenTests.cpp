// The password screen on the home screen's keypad: styles, the hint, the
// failure text, the back-off countdown on the manual clock, and PNGs of each.
#include "DVYPasscodeViewController.h"
#include "DVYStyle.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserLoginPasswordViewController.h"
#include "Foundation/TestRunLoop.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

std::shared_ptr<LYUser> student(std::int64_t passwordType) {
    auto user = LYUser::make();
    user->setUsername("alice@school.example");
    user->setDisplayName("Alice Liddell");
    user->setPasswordType(passwordType);
    return user;
}

template <int W, int H>
class PasswordScreenOn : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {W, H}};
    std::shared_ptr<Window> window;
    std::shared_ptr<DVYUserLoginPasswordViewController> screen;

    void SetUp() override { DVYUIUpdateSupport::reset(); }
    void TearDown() override { DVYUIUpdateSupport::reset(); }
    void show(std::int64_t passwordType, std::optional<std::string> hint = std::nullopt) {
        screen = std::make_shared<DVYUserLoginPasswordViewController>();
        screen->setUserInfo(student(passwordType));
        screen->setPasscodeHintText(std::move(hint));
        window = ui.show(screen);
        window->setBackgroundColor(Color::rgb(0.10, 0.13, 0.22));
        ui.advanceBy(0.5);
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
