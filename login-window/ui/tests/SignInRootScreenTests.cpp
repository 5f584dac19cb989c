// The sign-in root screen on the manual clock: the login it starts (trimmed
// names, roster students, names nobody knows), the sign-in button following
// the field, the corner buttons by view type, the header, the edit menu, and
// PNGs of the screen.
#include "../../tests/LoginFlowFakes.h"
#include "DVYLocalizedString.h"
#include "DVYNavigationController.h"
#include "DVYQuorvinIDSignInViewController.h"
#include "DVYRosterhub.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserLoginPasswordViewController.h"
#include "DVYWindowScreens.h"
#include "Foundation/TestRunLoop.h"
#include "OrvelleKit/OVKConstants.h"
#include "UI/Application.h"
#include "UI/EditMenu.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn::ui;

namespace {

vorn::Dictionary roster(bool withSchool) {
    vorn::Array users{vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s1"}, {kOVKEDUUserQuorvinIDKey, "ada@school.example"},
                                       {kOVKEDUUserNameKey, "Ada Lovelace"}}};
    vorn::Array groups{vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 1}, {kOVKEDUGroupNameKey, "Biology"},
                                        {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1"}}}};
    vorn::Dictionary d{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}};
    if (withSchool) d.set("LYSchoolNameKey", "Hill School");
    return d;
}

// A stack choice with or without recent users and the screen above the root.
class ChoiceWithRecents final : public DVYSetupController {
public:
    bool recents = false;
    DVYScreen above;
    DVYScreenStack viewControllerStack() override { return {}; }
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>&, const std::shared_ptr<const LYClass>&) override {
        return {};
    }
    std::optional<DVYAlert> alertForPossibleLogoutError() override { return std::nullopt; }
    DVYAlert alertForUserLimitReached() override { return {}; }
    void addRecentUsersViewController(const DVYScreen&) override {}
    void removeRecentUsersViewController(const DVYScreen&) override {}
    void updateRecentUsersViewControllersIfNeeded() override {}
    bool hasRecentUsers() override { return recents; }
    DVYScreen viewControllerOnTopOfRootViewController() override { return above; }
};

class SignInRootScreen : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {768, 1024}};
    std::shared_ptr<dvytest::FakeLoginServices> services = std::make_shared<dvytest::FakeLoginServices>();
    std::shared_ptr<DVYAuthenticationController> flow;
    ChoiceWithRecents choice;
    std::shared_ptr<DVYNavigationController> navigation;
    std::shared_ptr<DVYQuorvinIDSignInViewController> screen;
    std::shared_ptr<Window> window;

    void SetUp() override {
        DVYUIUpdateSupport::reset();
        std::shared_ptr<vorn::DispatchQueue> main(std::shared_ptr<void>(), &vorn::DispatchQueue::main());
        flow = std::make_shared<DVYAuthenticationController>(services, main);
        DVYSetupController::setSharedController(&choice);
        DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(roster(true)));
    }
    void TearDown() override {
        DVYSetupController::setSharedController(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        DVYUIUpdateSupport::reset();
    }
    void show() {
        navigation = DVYNavigationController::make();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = navigation.get();
        DVYUIUpdateSupport::sharedInstance().setEnvironment(environment);
        window = ui.show(navigation);
        const bool dark = DVYStyle::sharedStyle().wallpaperLegibilitySettings().style == 2;
        window->setBackgroundColor(dark ? Color::rgb(0.10, 0.13, 0.22) : Color::rgb(0.80, 0.86, 0.92));
        screen = std::make_shared<DVYQuorvinIDSignInViewController>(flow.get());
        navigation->setViewControllers({screen}, false);
        ui.advanceBy(0.5);
    }
    // As typing does: the field asks its delegate, then takes the edit.
    void edit(std::size_t location, std::size_t length, const std::string& replacement) {
        auto& field = *screen->usernameField();
        std::string text = field.text();
        ASSERT_TRUE(screen->textFieldShouldChangeCharacters(field, location, length, replacement));
        field.setText(text.replace(location, length, replacement));
    }
    bool buttonEnabled() const { return screen->footerView()->signInButton()->isEnabled(); }
    std::shared_ptr<DVYUserLoginPasswordViewController> passwordScreen() const {
        return std::dynamic_pointer_cast<DVYUserLoginPasswordViewController>(navigation->NavigationController::topViewController());
    }
};

TEST_F(SignInRootScreen, TheTypedNameStartsALoginAndThePasswordScreenAsksForItsUser) {
    struct Case {
        std::string typed, user, identifier;
        bool onDevice;
    };
    const Case cases[] = {
        {" \talice@school.example\t ", "alice@school.example", "", false},
        {"newbie@school.example", "newbie@school.example", "", false},  // neither in the roster nor on the device
        {"ada@school.example", "ada@school.example", "s1", false},     // the roster's student
        {"bea@school.example", "bea@school.example", "", true},         // a device user
    };
    for (const auto& c : cases) {
        services->calls.clear();
        if (c.onDevice) services->users[c.user] = vorn::UMUser(502, c.user, "Bea Device");
        show();
        screen->setUsername(c.typed);
        EXPECT_TRUE(screen->textFieldShouldReturn(*screen->usernameField()));
        ui.advanceBy(0.5);
        EXPECT_FALSE(buttonEnabled()) << c.typed;
        ASSERT_FALSE(services->calls.empty()) << c.typed;
        EXPECT_EQ(services->calls.front(), "fetchAuthMode");
        auto password = passwordScreen();
        ASSERT_TRUE(password) << c.typed;
        EXPECT_EQ(password->userInfo()->username(), c.user);
        if (!c.identifier.empty()) {
            EXPECT_EQ(password->userInfo()->identifier(), c.identifier);
        }
        if (c.onDevice) {
            EXPECT_EQ(password->userInfo()->displayName(), "Bea Device");
        }
    }
}

TEST_F(SignInRootScreen, ANameThatIsNoAccountNameAsksNothingAndKeepsTheButton) {
    show();
    screen->setUsername("a/b");
    screen->signInButtonPressed(*screen->footerView()->signInButton());
    ui.advanceBy(0.5);
    EXPECT_TRUE(services->calls.empty());
    EXPECT_TRUE(buttonEnabled());
    EXPECT_EQ(navigation->NavigationController::topViewController(), screen);
}

TEST_F(SignInRootScreen, TheSignInButtonFollowsTheField) {
    show();
    EXPECT_FALSE(buttonEnabled());  // every appearance starts disabled
    const struct {
        std::size_t location, length;
        std::string replacement;
        bool enabled;
    } steps[] = {{0, 0, "a", true}, {0, 1, "", false}, {0, 0, "b", true}, {1, 0, "c", true}, {1, 1, "", true}, {0, 1, "", false}};
    for (const auto& s : steps) {
        edit(s.location, s.length, s.replacement);
        EXPECT_EQ(buttonEnabled(), s.enabled) << s.location << "+" << s.length << " '" << s.replacement << "'";
    }
    screen->setUsername("ada");
    screen->footerView()->setSignInButtonEnabled(false);
    screen->authenticationCanceled();
    EXPECT_TRUE(buttonEnabled());
    screen->footerView()->setSignInButtonEnabled(false);
    screen->textFieldDidBeginEditing(*screen->usernameField());
    EXPECT_TRUE(buttonEnabled());
    screen->setUsername("");
    screen->footerView()->setSignInButtonEnabled(false);
    screen->authenticationCanceled();
    EXPECT_FALSE(buttonEnabled());
}

TEST_F(SignInRootScreen, ACancelledPasswordReEnablesTheButtonAndLeavingEmptiesTheField) {
    show();
    screen->setUsername("alice@school.example");
    screen->signInButtonPressed(*screen->footerView()->signInButton());
    ui.advanceBy(0.5);
    auto password = passwordScreen();
    ASSERT_TRUE(password);
    password->passcodeLockViewCancelButtonPressed(*password->passcodeView()->passcodeView());
    ui.advanceBy(1);
    EXPECT_EQ(navigation->NavigationController::topViewController(), screen);
    EXPECT_TRUE(screen->usernameField()->text().empty());  // it disappeared under the password screen
    screen->setUsername("alice@school.example");
    screen->authenticationCanceled();
    EXPECT_TRUE(buttonEnabled());
}

TEST_F(SignInRootScreen, TheBottomLeftButtonByViewType) {
    struct Case {
        bool recents, roster;
        int viewType;
        std::optional<std::string> title;  // nullopt: hidden
    };
    const Case cases[] = {{true, true, 1, "Recents"}, {false, true, 2, "Class Roster"}, {false, false, 0, std::nullopt}};
    for (const auto& c : cases) {
        choice.recents = c.recents;
        auto above = std::make_shared<DVYPlainScreen>("Above");
        choice.above = c.viewType ? above : nullptr;
        DVYRosterhub::sharedInstance().setClassConfiguration(c.roster ? LYClassConfiguration::make(roster(true)) : nullptr);
        show();
        EXPECT_EQ(screen->viewType(), c.viewType);
        auto left = screen->bottomLeftVibrantButton();
        if (!c.title) {
            EXPECT_TRUE(!left || left->isHidden());
            EXPECT_EQ(screen->titleForBottomLeftVibrantButton(), "");
            continue;
        }
        ASSERT_TRUE(left);
        EXPECT_FALSE(left->isHidden());
        EXPECT_EQ(left->currentTitle(), *c.title);
        screen->bottomLeftVibrantButtonTapped();
        ui.advanceBy(1);
        ASSERT_TRUE(navigation->topViewController());
        EXPECT_EQ(navigation->topViewController()->screenName(), "Above") << c.viewType;
    }
}

TEST_F(SignInRootScreen, TheHeaderShowsTheSchoolOnlyWhenThereIsOne) {
    for (bool school : {true, false}) {
        DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(roster(school)));
        show();
        auto& header = *screen->headerView();
        EXPECT_EQ(!header.titleLabel().isHidden() && !header.titleLabel().text().empty(), school);
        if (school) {
            EXPECT_EQ(header.titleLabel().text(), "Hill School");
        }
        EXPECT_EQ(header.subtitleLabel().text(), "Sign in with your school account");
        EXPECT_FALSE(header.separatorView().isHidden());
    }
}

TEST_F(SignInRootScreen, TheFieldsEditMenuOffersNoCut) {
    show();
    auto& field = *screen->usernameField();
    Pasteboard::general().setString("ada@school.example");
    const std::pair<EditAction, bool> empty[] = {
        {EditAction::Cut, false}, {EditAction::Delete, false}, {EditAction::Copy, false}, {EditAction::SelectAll, false}, {EditAction::Paste, true}};
    for (auto [action, allowed] : empty) EXPECT_EQ(field.canPerformEditAction(action), allowed) << titleForEditAction(action);
    field.setText("ada@school.example");
    const std::pair<EditAction, bool> full[] = {
        {EditAction::Cut, false}, {EditAction::Delete, false}, {EditAction::Copy, true}, {EditAction::SelectAll, true}, {EditAction::Paste, true}};
    for (auto [action, allowed] : full) EXPECT_EQ(field.canPerformEditAction(action), allowed) << titleForEditAction(action);
}

TEST_F(SignInRootScreen, TheFooterSizesItselfAndRunsItsSpinner) {
    show();
    auto& footer = *screen->footerView();
    const double spinner = footer.spinner()->sizeThatFits({}).height;
    EXPECT_EQ(footer.sizeThatFits({}).height, DVYStyle::sharedStyle().baselineInsetForSpinner() + spinner + 20);
    EXPECT_TRUE(footer.spinner()->isHidden());
    screen->startProgressAnimation();
    EXPECT_TRUE(footer.spinner()->isAnimating());
    screen->stopProgressAnimation();
    EXPECT_FALSE(footer.spinner()->isAnimating());
}

// Also under <build>/snapshots/doorvey/, with the window's other screens.
void keep(const std::string& path) {
    ASSERT_FALSE(path.empty());
    const std::filesystem::path from(path);
    const auto folder = from.parent_path().parent_path().parent_path() / "doorvey";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(from, folder / from.filename(), std::filesystem::copy_options::overwrite_existing);
}

TEST_F(SignInRootScreen, Snapshots) {
    show();
    screen->setUsername("ada@school.example");
    edit(18, 0, "");
    ui.advanceBy(0.5);
    keep(ui.snapshot(*window, "signin-root-portrait"));
    struct Restore {
        ~Restore() {
            ::unsetenv("VORN_LANGUAGES");
            Application::shared().setLayoutDirection(LayoutDirection::LeftToRight);
        }
    } restore;
    ::setenv("VORN_LANGUAGES", "ar", 1);
    Application::shared().setLayoutDirectionForLocalizations(DVYLocalizations());  // as Doorvey's start-up
    ASSERT_EQ(Application::shared().traitCollection().layoutDirection, LayoutDirection::RightToLeft);
    show();
    keep(ui.snapshot(*window, "signin-root-rtl"));
}

}  // namespace
