// The login window's screens in the UI toolkit: the pane header, the corner
// buttons, the navigation controller's transitions, and PNGs of each.
#include "DVYLegibilityObserver.h"
#include "DVYNavigationController.h"
#include "DVYPaneHeaderView.h"
#include "DVYRosterhub.h"
#include "DVYUIUpdateSupport.h"
#include "DVYQuorvinIDSignInViewController.h"
#include "DVYWindowScreens.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::ui;

namespace {

vorn::Dictionary roster() {
    vorn::Array users{vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s1"}, {kOVKEDUUserQuorvinIDKey, "ada"}, {kOVKEDUUserNameKey, "Ada Lovelace"}}};
    vorn::Array groups{
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 1}, {kOVKEDUGroupNameKey, "Biology"}, {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1"}}},
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 2}, {kOVKEDUGroupNameKey, "Art History"}, {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1"}}}};
    return vorn::Dictionary{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}, {"LYSchoolNameKey", "Hill School"}};
}

class DoorveyScreens : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {768, 1024}};
    std::string root;
    DVYWindowSetupController setup;

    void SetUp() override {
        char pattern[] = "/tmp/doorvey-ui-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        DVYUIUpdateSupport::reset();
        DVYSetupController::setSharedController(&setup);
        DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(roster()));
    }
    void TearDown() override {
        DVYSetupController::setSharedController(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        DVYUIUpdateSupport::reset();
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    void setLegibility(std::int64_t style) {
        ASSERT_TRUE(DKHomeScreenServices::shared().setWallpaperLegibilityStyle(0, style));
        DVYLegibilityObserver::sharedInstance().wallpaperDidChange();
    }
    std::shared_ptr<Window> showRoot(std::shared_ptr<DVYNavigationController>& navigation) {
        navigation = DVYNavigationController::make();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = navigation.get();
        DVYUIUpdateSupport::sharedInstance().setEnvironment(environment);
        auto window = ui.show(navigation);
        const bool dark = DVYStyle::sharedStyle().wallpaperLegibilitySettings().style == 2;
        window->setBackgroundColor(dark ? Color::rgb(0.10, 0.13, 0.22) : Color::rgb(0.80, 0.86, 0.92));
        navigation->setViewControllers(setup.viewControllerStack(), false);
        ui.advanceBy(0.5);
        return window;
    }
};

TEST_F(DoorveyScreens, PaneHeaderSizeIsTheStackPlusItsInsets) {
    DVYPaneHeaderView header({}, DVYEdgeInsets{20, 16, 10, 16});
    header.stackView().setSpacing(0);
    header.stackView().setFixedSize(&header.titleLabel(), {300, 20});
    header.stackView().setFixedSize(&header.subtitleLabel(), {300, 20});
    header.setTitle("T");
    header.setSubtitle("S");
    EXPECT_EQ(header.sizeThatFits({1000, 1000}), (Size{300, 70}));
}

TEST_F(DoorveyScreens, PaneHeaderSettersIgnoreTheObjectTheyHold) {
    DVYPaneHeaderView header;
    auto title = std::make_shared<const std::string>("Hill School");
    header.setTitle(title);
    header.setTitle(title);
    EXPECT_EQ(header.layoutRequests(), 1);
    header.setTitle(std::make_shared<const std::string>("Hill School"));  // equal, another object
    EXPECT_EQ(header.layoutRequests(), 2);
    header.setEnableBottomSeperator(true);
    header.setEnableBottomSeperator(true);
    EXPECT_FALSE(header.separatorView().isHidden());
    header.setEnableBottomSeperator(false);
    EXPECT_TRUE(header.separatorView().isHidden());
}

TEST_F(DoorveyScreens, TheBaseScreenInBothLegibilityStyles) {
    for (std::int64_t style : {1, 2}) {
        setLegibility(style);
        std::shared_ptr<DVYNavigationController> navigation;
        auto window = showRoot(navigation);
        // Two classes: the class roster table above the root screen.
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        navigation->popToRootViewController(false);
        ui.advanceBy(0.5);
        auto screen = std::dynamic_pointer_cast<DVYQuorvinIDSignInViewController>(navigation->NavigationController::topViewController());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->bottomLeftVibrantButton());
        EXPECT_FALSE(screen->bottomLeftVibrantButton()->isHidden());
        EXPECT_FALSE(screen->bottomRightVibrantButton());  // no guest session allowed
        const Rect left = screen->bottomLeftVibrantButton()->frame();
        EXPECT_DOUBLE_EQ(left.midX(), 68);
        EXPECT_DOUBLE_EQ(left.width(), 115);
        EXPECT_FALSE(ui.snapshot(*window, "base-screen-legibility-" + std::to_string(style)).empty());
    }
}

class ButtonScreen final : public DVYMajorViewController {
public:
    ButtonScreen() : DVYMajorViewController("ButtonScreen") {}
    bool wantLeft = false;
    bool shouldShowBottomLeftVibrantButton() const override { return wantLeft; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override { return std::string("Classes"); }
};

TEST_F(DoorveyScreens, ACornerButtonNotWantedAtFirstComesAtALaterAppearance) {
    auto screen = std::make_shared<ButtonScreen>();
    auto navigation = DVYNavigationController::make();
    ui.show(navigation);
    navigation->NavigationController::setViewControllers({screen}, false);
    ui.settle();
    EXPECT_FALSE(screen->bottomLeftVibrantButton());
    navigation->NavigationController::pushViewController(std::make_shared<ButtonScreen>(), false);
    ui.settle();
    screen->wantLeft = true;
    navigation->NavigationController::popViewController(false);
    ui.settle();
    ASSERT_TRUE(screen->bottomLeftVibrantButton());
    EXPECT_EQ(screen->bottomLeftVibrantButton()->currentTitle(), "Classes");
    auto first = screen->bottomLeftVibrantButton();
    screen->wantLeft = false;
    navigation->NavigationController::pushViewController(std::make_shared<ButtonScreen>(), false);
    ui.settle();
    navigation->NavigationController::popViewController(false);
    ui.settle();
    EXPECT_EQ(screen->bottomLeftVibrantButton(), first);  // kept, only hidden
    EXPECT_TRUE(first->isHidden());
}

// Of the corner buttons' glyphs only "change user" (back) means a direction:
// it alone mirrors right to left.
TEST_F(DoorveyScreens, OnlyTheChangeUserGlyphMirrorsRightToLeft) {
    for (std::int64_t type = 0; type <= 4; ++type) {
        SCOPED_TRACE(DVYVibrantButtonImageName(type));
        auto button = DVYVibrantButtonSupport::defaultVibrantButtonWithImageType(type, true);
        ASSERT_TRUE(button->currentImage());
        EXPECT_EQ(button->currentImage()->isDirectional(), type == 2);
    }
}

TEST_F(DoorveyScreens, AFadeThroughBlackMidway) {
    std::shared_ptr<DVYNavigationController> navigation;
    auto window = showRoot(navigation);
    auto loggingOut = std::make_shared<DVYGettingReadyViewController>();
    loggingOut->setTitleType(1);
    navigation->NavigationController::pushViewController(loggingOut, true);
    ui.advanceBy(0.1);
    ui.snapshot(*window, "fade-out-midway");
    EXPECT_EQ(DKHomeScreenServices::shared().state().integer("WallpaperVariant"), 0);
    ui.advanceBy(0.15);
    EXPECT_EQ(DKHomeScreenServices::shared().state().integer("WallpaperVariant"), 1);  // switched in the middle
    ui.advanceBy(0.3);
    EXPECT_TRUE(DVYUIUpdateSupport::sharedInstance().isViewUpdateDisabled());  // the getting-ready screen holds updates
    ui.snapshot(*window, "getting-ready");
}

}  // namespace
