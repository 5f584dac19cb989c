// Update gating, transitions, the shared style, sorting and the two settings observers.
#include "DVYFadeOutFadeInTransition.h"
#include "DVYHeadlessNavigationHost.h"
#include "DVYLegibilityObserver.h"
#include "DVYSetupController.h"
#include "DVYSortingSupport.h"
#include "DVYStyle.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUIUpdateSupport.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class HookedScreen final : public DVYNavigationViewControllerProtocol {
public:
    std::string name;
    std::optional<bool> allowUpdate, suppressWiFi, locked, rotate;
    bool gettingReady = false, recentUsers = false;
    std::shared_ptr<LYUser> user;
    std::string screenName() const override { return name; }
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override { return user; }
    std::optional<bool> shouldSetIdleTimerAsIfLocked() const override { return locked; }
    std::optional<bool> shouldAllowUIUpdate() const override { return allowUpdate; }
    std::optional<bool> suppressesWiFiPicker() const override { return suppressWiFi; }
    std::optional<bool> platformShouldAutorotate() const override { return rotate; }
    bool isGettingReadyViewController() const override { return gettingReady; }
    bool adoptsRecentUsersViewing() const override { return recentUsers; }
};

class Gating : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    DVYHeadlessNavigationHost navigation;
    int sceneUpdates = 0;
    void SetUp() override {
        DVYUIUpdateSupport::reset();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = &navigation;
        environment.updateSceneClientSettings = [this](std::int64_t, const std::optional<std::string>&, std::int64_t) {
            ++sceneUpdates;
            return true;
        };
        gate().setEnvironment(environment);
    }
    void TearDown() override { DVYUIUpdateSupport::reset(); }
    static DVYUIUpdateSupport& gate() { return DVYUIUpdateSupport::sharedInstance(); }
};

// Each step: 'b' begin, 'e' end, 'u' deferrable update, 'n' non-deferrable
// update, with the reason's letter; then how many stacks were applied and
// whether one is still pending.
TEST_F(Gating, BeginEndSequencesAsATable) {
    struct Case {
        std::vector<std::string> steps;
        int applied;
        bool pending;
    };
    const Case cases[] = {
        {{"u"}, 1, false},
        {{"bA", "u"}, 0, true},
        {{"bA", "u", "u", "eA"}, 1, false},               // several postponed updates, one replay
        {{"bA", "bB", "u", "eA"}, 0, true},               // a reason remains
        {{"bA", "bB", "u", "eA", "eB"}, 1, false},
        {{"bA", "bA", "u", "eA"}, 1, false},              // a reason is held once
        {{"bA", "u", "eZ"}, 0, true},                     // ending an unknown reason changes nothing
        {{"bA", "u", "n"}, 1, false},                     // non-deferrable: at once, and drops the postponed one
        {{"bA", "u", "n", "eA"}, 1, false},
        {{"bA", "eA", "u"}, 1, false},
    };
    for (const Case& c : cases) {
        DVYUIUpdateSupport::reset();
        SetUp();
        const int before = navigation.stackChanges();
        for (const auto& step : c.steps) {
            const std::string reason = step.substr(1);
            if (step[0] == 'b') gate().beginDisablingViewUpdatesForReason(reason);
            if (step[0] == 'e') gate().endDisablingViewUpdatesForReason(reason);
            if (step[0] == 'u') gate().setViewControllerStackAnimated(true, true);
            if (step[0] == 'n') gate().setViewControllerStackAnimated(true, false);
        }
        std::string label;
        for (const auto& s : c.steps) label += s + " ";
        EXPECT_EQ(navigation.stackChanges() - before, c.applied) << label;
        EXPECT_EQ(gate().uiUpdatePending(), c.pending) << label;
    }
}

TEST_F(Gating, AScreenThatRefusesUpdatesHoldsThemUntilTheNextScreenShows) {
    auto gettingReady = std::make_shared<HookedScreen>();
    gettingReady->name = "DVYGettingReadyViewController";
    gettingReady->allowUpdate = false;
    gettingReady->gettingReady = true;
    navigation.pushViewController(gettingReady, true, {});
    EXPECT_TRUE(gate().isViewUpdateDisabled());
    const int before = navigation.stackChanges();
    gate().setViewControllerStackAnimated(true, true);
    EXPECT_EQ(navigation.stackChanges(), before);
    auto plain = std::make_shared<HookedScreen>();
    plain->name = "Plain";
    gate().willShowViewController(plain, true);  // no hooks: ends "View Controller", replays once
    EXPECT_EQ(navigation.stackChanges(), before + 1);
    EXPECT_FALSE(gate().isViewUpdateDisabled());
}

TEST_F(Gating, SceneSettingsAreSentOnlyWhenAValueChanges) {
    auto a = std::make_shared<HookedScreen>();
    a->name = "A";
    gate().willShowViewController(a, true);
    EXPECT_EQ(sceneUpdates, 0);  // defaults equal the start values
    auto locked = std::make_shared<HookedScreen>();
    locked->name = "Locked";
    locked->locked = true;
    locked->user = LYUser::make();
    locked->user->setDisplayName("Ada");
    gate().willShowViewController(locked, true);
    gate().willShowViewController(locked, true);
    EXPECT_EQ(sceneUpdates, 1);
    EXPECT_EQ(gate().statusBarUserName(), "Ada");
    EXPECT_TRUE(gate().isIdleTimerModeLocked());
    gate().willShowViewController(a, true);
    EXPECT_EQ(sceneUpdates, 2);
    EXPECT_FALSE(gate().statusBarUserName());
}

TEST_F(Gating, WiFiPickerAndUserInteractionReasons) {
    auto suppressing = std::make_shared<HookedScreen>();
    suppressing->name = "S";
    suppressing->suppressWiFi = true;
    gate().willShowViewController(suppressing, true);
    EXPECT_TRUE(gate().isWiFiPickerSuppressed());
    gate().willShowViewController(std::make_shared<HookedScreen>(), true);
    EXPECT_FALSE(gate().isWiFiPickerSuppressed());

    gate().disableUserInteractionForReason("User Login");
    gate().disableUserInteractionForReason("Other");
    loop.runUntilIdle();
    EXPECT_FALSE(navigation.isUserInteractionEnabled());
    gate().reenableUserInteractionForReason("User Login");
    loop.runUntilIdle();
    EXPECT_FALSE(navigation.isUserInteractionEnabled());
    gate().reenableUserInteractionForReason("Other");
    loop.runUntilIdle();
    EXPECT_TRUE(navigation.isUserInteractionEnabled());
}

TEST_F(Gating, TheTransitionFollowsTheGettingReadyScreen) {
    auto ready = std::make_shared<HookedScreen>();
    ready->gettingReady = true;
    auto other = std::make_shared<HookedScreen>();
    using K = DVYTransitionChoice::Kind;
    EXPECT_EQ(gate().animationControllerForOperation(other, ready), (DVYTransitionChoice{K::FadeOutFadeIn, 1, 6}));
    EXPECT_EQ(gate().animationControllerForOperation(ready, other), (DVYTransitionChoice{K::FadeOutFadeIn, 0, 6}));
    EXPECT_EQ(gate().animationControllerForOperation(other, other).kind, K::CrossFade);
}

class RecordingContext final : public DVYTransitionContext {
public:
    double from = 1, to = -1, black = -1;
    bool blackPresent = false, cancelled = false;
    std::optional<bool> completed;
    void setFromViewAlpha(double a) override { from = a; }
    void addToViewToContainer(double a) override { to = a; }
    void setToViewAlpha(double a) override { to = a; }
    void addBlackView(double a) override { blackPresent = true, black = a; }
    void setBlackViewAlpha(double a) override { black = a; }
    void removeBlackView() override { blackPresent = false; }
    bool transitionWasCancelled() const override { return cancelled; }
    void completeTransition(bool finished) override { completed = finished; }
};

TEST(Transitions, FadeThroughBlackSwitchesTheWallpaperMidway) {
    vorn::TestRunLoop loop;
    std::vector<std::string> calls;
    auto context = std::make_shared<RecordingContext>();
    auto t = DVYFadeOutFadeInTransition::make(1, 6, {[&](std::int64_t v) { return calls.push_back("wallpaper " + std::to_string(v)), true; },
                                                     [&](std::int64_t s) { calls.push_back("style " + std::to_string(s)); }});
    EXPECT_DOUBLE_EQ(t->transitionDuration(), 0.4);
    t->animateTransition(context);
    loop.advanceBy(0.1);
    EXPECT_NEAR(context->from, 0.5, 0.1);
    EXPECT_NEAR(context->black, 0.5, 0.1);
    EXPECT_TRUE(calls.empty());
    loop.advanceBy(0.11);
    EXPECT_EQ(calls, (std::vector<std::string>{"wallpaper 1", "style 6"}));
    EXPECT_NEAR(context->from, 0.0, 1e-9);
    loop.advanceBy(0.1);
    EXPECT_NEAR(context->to, 0.5, 0.1);
    EXPECT_NEAR(context->black, 0.5, 0.1);
    EXPECT_FALSE(context->completed);
    loop.advanceBy(0.12);
    EXPECT_TRUE(context->completed.value_or(false));
    EXPECT_FALSE(context->blackPresent);
    EXPECT_NEAR(context->to, 1.0, 1e-9);
    EXPECT_NEAR(context->from, 0.0, 1e-9);
}

TEST(Transitions, AFadeWithNothingToSwitchAndACancelledOne) {
    vorn::TestRunLoop loop;
    int switches = 0;
    auto context = std::make_shared<RecordingContext>();
    context->cancelled = true;
    auto t = DVYFadeOutFadeInTransition::make(-1, 0, {[&](std::int64_t) { return ++switches, true; }, [&](std::int64_t) { ++switches; }});
    t->animateTransition(context);
    loop.advanceBy(0.5);
    EXPECT_EQ(switches, 0);
    ASSERT_TRUE(context->completed);
    EXPECT_FALSE(*context->completed);
    EXPECT_FALSE(context->blackPresent);
}

TEST(Transitions, CrossFadeOverTheWholeDuration) {
    vorn::TestRunLoop loop;
    auto context = std::make_shared<RecordingContext>();
    auto t = DVYCrossFadeAnimationTransition::make();
    t->animateTransition(context);
    loop.advanceBy(0.2);
    EXPECT_NEAR(context->from, 0.5, 0.05);
    EXPECT_NEAR(context->to, 0.5, 0.05);
    loop.advanceBy(0.25);
    EXPECT_TRUE(context->completed.value_or(false));
    EXPECT_NEAR(context->from, 0.0, 1e-9);
}

TEST(DVYStyle, ValuesForRegularAndXLDevices) {
    vorn::TestRunLoop loop;
    DVYLegibilityObserver dark([](std::int64_t) { return DKLegibilitySettings::withStyle(2); });
    DVYStyle regular(0, false), xl(0, true);
    regular.setLegibilityObserver(&dark);
    struct Row {
        const char* name;
        double regular, xl;
        double (*get)(const DVYStyle&);
    };
    const Row rows[] = {
        {"bottomInset", 104, 128, [](const DVYStyle& s) { return s.bottomInset(); }},
        {"sideInsetForHintLabel", 60, 100, [](const DVYStyle& s) { return s.sideInsetForHintLabel(); }},
        {"recentUsers", 8, 12, [](const DVYStyle& s) { return double(s.numberOfRecentUsersToShow()); }},
        {"passcode style 1", 200, 308, [](const DVYStyle& s) { return s.baselineHintInsetForPasscodeStyle(1); }},
        {"passcode style 3", 600, 716, [](const DVYStyle& s) { return s.baselineHintInsetForPasscodeStyle(3); }},
        {"header top", 156 - 48 * 0.952, 200 - 48 * 0.952, [](const DVYStyle& s) { return s.edgeInsetsForHeader().top; }},
        {"header bottom", 56 - 48 * 0.241, 56 - 48 * 0.241, [](const DVYStyle& s) { return s.edgeInsetsForHeader().bottom; }},
        {"footerButtonWidth", 115, 115, [](const DVYStyle& s) { return s.footerButtonWidth(); }},
        {"minimum scale", 0.625, 0.625, [](const DVYStyle& s) { return s.headerTitleMinimumScaleFactor(); }},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(r.get(regular), r.regular, 1e-9) << r.name;
        EXPECT_NEAR(r.get(xl), r.xl, 1e-9) << r.name;
    }
    EXPECT_EQ(regular.avatarStyle(), 2);
    EXPECT_EQ(regular.statusBarStyle(), 0);
    EXPECT_EQ(regular.monogramGroupImageColor(), (DVYColor{0.0, 0.3}));
    EXPECT_EQ(regular.overallTextColor(), (DVYColor{1.0, 1.0}));
    EXPECT_EQ(regular.chevronColor(), (DVYColor{1.0, 0.25}));
    EXPECT_FALSE(DVYStyle::isDeviceXLForFixedWidth(834));
    EXPECT_TRUE(DVYStyle::isDeviceXLForFixedWidth(834.5));
    EXPECT_STREQ(DVYVibrantButtonImageName(4), "Guest");
    EXPECT_STREQ(DVYVibrantButtonImageName(5), "");
}

TEST(DVYSortingSupport, SpecialCharacterComparatorAndSortOrder) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"1abc", "Ada", 1}, {"Ada", "1abc", -1}, {"#x", "", 1}, {"", "#x", -1},
        {"1", "2", -1},     {"Ada", "alan", -1}, {"Zoe", "adam", 1}, {"\xC3\x89mile", "4", -1},  // É is a letter
    };
    for (const Case& c : cases) {
        const int r = DVYSortingSupport::compareSpecialCharacters(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(DVYSortingSupport::contactSortOrderForText("order <byfamilyname>"), DVYContactSortOrder::FamilyName);
    EXPECT_EQ(DVYSortingSupport::contactSortOrderForText("<bygivenname>"), DVYContactSortOrder::GivenName);
    EXPECT_EQ(DVYSortingSupport::contactSortOrderForText("no bracket"), DVYContactSortOrder::GivenName);
    EXPECT_EQ(DVYSortingSupport::contactSortOrderForText("<ByFamilyName>"), DVYContactSortOrder::GivenName);
    auto byDate = DVYSortingSupport::sharedInstance().sortDescriptorWithKey("lastLoginDate", 3);
    EXPECT_FALSE(byDate.ascending);
    EXPECT_LT(byDate.compare(vorn::Value(vorn::Date(10)), vorn::Value(vorn::Date(5))), 0);  // newest first
}

TEST(DVYTemporarySessionSupport, AChangedSettingQueuesOneDeferrableUpdateAnUnchangedNone) {
    vorn::TestRunLoop loop;
    bool allowed = false;
    int updates = 0;
    DVYTemporarySessionSupport support([&] { return allowed; }, [&] { ++updates; });
    vorn::NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification);
    loop.runUntilIdle();
    EXPECT_EQ(updates, 0);
    allowed = true;
    vorn::NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification);
    EXPECT_TRUE(support.isTemporarySessionAllowed());
    EXPECT_EQ(updates, 0);  // queued on the main queue
    loop.runUntilIdle();
    EXPECT_EQ(updates, 1);
}

TEST(DVYLegibilityObserver, AWallpaperChangePostsOnceAfterBothSettingsWereRefreshed) {
    vorn::TestRunLoop loop;
    std::int64_t style = 1;
    std::vector<std::int64_t> reads;
    DVYLegibilityObserver observer([&](std::int64_t variant) {
        reads.push_back(variant);
        return DKLegibilitySettings::withStyle(style);
    });
    std::vector<std::int64_t> seenAtPost;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(DVYLegibilitySettingsDidChangeNotification, nullptr,
                                                                       [&](const vorn::Notification&) {
                                                                           seenAtPost.push_back(observer.lockScreenWallpaperLegibilitySettings()->style);
                                                                           seenAtPost.push_back(observer.homeScreenWallpaperLegibilitySettings()->style);
                                                                       });
    reads.clear();
    style = 2;
    observer.wallpaperDidChange();
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reads, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(seenAtPost, (std::vector<std::int64_t>{2, 2}));
}

}  // namespace
