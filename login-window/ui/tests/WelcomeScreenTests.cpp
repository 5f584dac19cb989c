// The welcome view and the welcome screens: the greeting rules, the hint
// cycles on the manual clock, the swipe-up tracker's pans, the assigned
// student's and the guest's screens on home-button and swipe devices, and
// PNGs of each.
#include "../../tests/LoginFlowFakes.h"
#include "DVYAnonymousViewController.h"
#include "DVYAssignedStudentViewController.h"
#include "DVYContactCache.h"
#include "DVYGreetdeckView.h"
#include "DVYHomeButtonController.h"
#include "DVYNavigationController.h"
#include "DVYStyle.h"
#include "DVYUIUpdateSupport.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Lobby/LYPlatformSupport.h"
#include "Foundation/VornRoot.h"
#include "UI/AlertController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace vorn::ui;
using vorn::contacts::Contact;

namespace {

constexpr double kWidth = 768, kHeight = 1024;

std::shared_ptr<LYUser> student() {
    auto user = LYUser::make();
    user->setIdentifier("s1");
    user->setUsername("elena");
    user->setGivenName("Elena");
    user->setFamilyName("Ruiz");
    user->setDisplayName("Elena Ruiz");
    return user;
}

std::shared_ptr<Contact> contact(const std::string& given, const std::string& family) {
    auto c = Contact::make();
    c->setGivenName(given);
    c->setFamilyName(family);
    return c;
}

// A welcome screen that counts its confirmations.
class CountingWelcome final : public DVYGreetdeckViewController {
public:
    CountingWelcome() : DVYGreetdeckViewController("CountingWelcome", student()) {}
    int triggered = 0;
    void userActionTriggered() override { ++triggered; }
    std::optional<std::string> callToActionLabelText() const override { return std::string("Swipe up to unlock"); }
};

class RootScreen final : public DVYMajorViewController {
public:
    RootScreen() : DVYMajorViewController("RootScreen") {}
};

class Welcome : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {kWidth, kHeight}};
    std::string root;
    std::shared_ptr<dvytest::FakeLoginServices> services = std::make_shared<dvytest::FakeLoginServices>();
    std::shared_ptr<DVYAuthenticationController> flow;
    std::shared_ptr<DVYNavigationController> navigation;
    std::shared_ptr<Window> window;
    bool newUserAllowed = true;

    void SetUp() override {
        char pattern[] = "/tmp/doorvey-welcome-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        DVYUIUpdateSupport::reset();
        navigation = DVYNavigationController::make();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = navigation.get();
        environment.isNewUserAbleToLogin = [this] { return newUserAllowed; };
        DVYUIUpdateSupport::sharedInstance().setEnvironment(environment);
        std::shared_ptr<vorn::DispatchQueue> main(std::shared_ptr<void>(), &vorn::DispatchQueue::main());
        flow = std::make_shared<DVYAuthenticationController>(services, main);
    }
    void TearDown() override {
        DKHomeScreenServices::setHomeButtonTypeOverride(std::nullopt);
        DVYUIUpdateSupport::reset();
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    static void swipeDevice(bool swipe) { DKHomeScreenServices::setHomeButtonTypeOverride(swipe ? 2 : 1); }

    void showOnWallpaper(const std::shared_ptr<DVYViewController>& screen) {
        window = ui.show(navigation);
        window->setBackgroundColor(wallpaper());
        navigation->setViewControllers(DVYScreenStack{std::make_shared<RootScreen>(), screen}, false);
        ui.advanceBy(0.5);
    }
    // A one-finger pan in window coordinates: down at `from`, through each point, up at the end when asked.
    void pan(GestureRecognizer& recognizer, Point from, const std::vector<Point>& through, bool release = true) {
        recognizer.handleTouchesBegan({Touch{1, from, loop.now()}});
        for (Point p : through) {
            ui.advanceBy(0.02);
            recognizer.handleTouchesMoved({Touch{1, p, loop.now()}});
        }
        if (release) recognizer.handleTouchesEnded({Touch{1, through.empty() ? from : through.back(), loop.now()}});
    }
    // The wallpaper as the legibility asks: light behind dark text, dark behind light.
    static Color wallpaper() {
        const bool dark = DVYStyle::sharedStyle().wallpaperLegibilitySettings().style == 2;
        return dark ? Color::rgb(0.10, 0.13, 0.22) : Color::rgb(0.80, 0.86, 0.92);
    }
    static double offset(const View& v, const std::string& keyPath) { return v.layerPresentationValue(keyPath) - v.layerModelValue(keyPath); }
};

// ---- the greeting

TEST_F(Welcome, TheGreetingFollowsTheNameFormatsFirstToken) {
    // The window's English texts: "Hello, %@" with a name, "Hello" without.
    const auto elena = contact("Elena", "Ruiz");
    struct Case {
        const char* format;
        std::shared_ptr<Contact> who;
        bool temporary;
        std::string greeting;
    } cases[] = {
        {"<firstname>", elena, false, "Hello, Elena"},
        {"<surname>", elena, false, "Hello, Ruiz"},
        {"<fullname>", elena, false, "Hello, Elena Ruiz"},
        {"<surname> <firstname>", elena, false, "Hello, Ruiz <firstname>"},  // only the first token is replaced
        {"Dear student", elena, false, "Hello"},                               // no token
        {"<nickname>", elena, false, "Hello"},                                 // an unknown token
        {"<Firstname>", elena, false, "Hello"},                                // not a token: upper case
        {"<surname>", contact("Elena", ""), false, "Hello"},                  // the part it needs is missing
        {"<fullname>", contact("", "Ruiz"), false, "Hello"},
        {"<firstname>", elena, true, "Hello"},                                 // a guest
        {"<firstname>", nullptr, false, "Hello"},                              // no contact
        // Roster texts are arguments, never formats.
        {"<firstname>", contact("%@ %d 100%", "Ruiz"), false, "Hello, %@ %d 100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVYGreetdeckView::greetingText(c.who.get(), c.temporary, c.format), c.greeting) << c.format;
}

TEST_F(Welcome, GettingReadyModeKeepsItsTextWhenAUserIsSet) {
    auto view = DVYGreetdeckView::make(Rect(0, 0, kWidth, kHeight), "Press home to unlock");
    view->setUser(student(), false);
    EXPECT_EQ(view->greetingLabel()->text(), "Hello, Elena");
    const auto elena = view->contact();
    ASSERT_TRUE(elena);

    view->setGettingReadyString("Getting Ready…");
    view->setGettingReadyViewEnabled(true);
    EXPECT_TRUE(view->privacyView()->isHidden());
    EXPECT_EQ(view->callToActionLabel()->alpha(), 0);
    auto other = LYUser::make();
    other->setUsername("ada");
    other->setGivenName("Ada");
    view->setUser(other, false);
    EXPECT_EQ(view->greetingLabel()->text(), "Getting Ready…") << "the greeting stays";
    EXPECT_NE(view->contact(), elena) << "the contact follows the user";

    view->privacyView()->setHidden(false);
    view->setGettingReadyString("Getting Ready…");
    EXPECT_FALSE(view->privacyView()->isHidden()) << "the same string twice does nothing the second time";
    view->setUser(nullptr, false);
    EXPECT_EQ(view->contact(), nullptr);
}

TEST_F(Welcome, InternalBuildsShowTheLegalLineUnderTheCallToAction) {
    swipeDevice(true);
    auto customer = DVYGreetdeckView::make(Rect(0, 0, kWidth, kHeight), "Swipe up to unlock");
    EXPECT_TRUE(customer->legalTextLabel()->isHidden());
    EXPECT_EQ(customer->legalTextLabel()->text(), "");

    auto defaults = vorn::UserDefaults::makeForSystem(LYPlatformSupportDefaultsDomain);
    ASSERT_TRUE(defaults);
    ASSERT_TRUE((*defaults)->setBool(true, LYInternalBuildDefaultsKey));
    auto internal = DVYGreetdeckView::make(Rect(0, 0, kWidth, kHeight), "Swipe up to unlock");
    internal->layoutIfNeeded();
    const auto& legal = *internal->legalTextLabel();
    EXPECT_FALSE(legal.isHidden());
    EXPECT_EQ(legal.text(), "Confidential internal build, for testing only. Report problems to the release team.");
    EXPECT_DOUBLE_EQ(legal.alpha(), 0.6);
    // On a swipe device 33 pt above the call-to-action's bottom, which is 11 pt above the view's.
    const Rect cta = internal->callToActionLabel()->frame();
    EXPECT_NEAR(cta.maxY(), kHeight - 11, 1e-6);
    EXPECT_NEAR(legal.frame().y(), cta.maxY() - 33, 1e-6);
    EXPECT_NEAR(legal.frame().midX(), kWidth / 2, 0.5);
}

// ---- hints

TEST_F(Welcome, HintsRunInCyclesOfAPauseAndThreeRepetitionsAndEaseBackWhenRemoved) {
    swipeDevice(true);
    window = ui.show(std::make_shared<RootScreen>());
    window->setBackgroundColor(wallpaper());
    auto view = DVYGreetdeckView::make(Rect(0, 0, kWidth, kHeight), "Swipe up to unlock");
    ASSERT_TRUE(view->dynamicHomeAffordance());
    EXPECT_EQ(view->dynamicHomeAffordance()->accessibilityIdentifier(), "DVYHomeAffordance");
    EXPECT_EQ(view->callToActionLabel()->accessibilityIdentifier(), "DHUICallToActionLabel");
    view->setUser(student(), false);
    const double t0 = loop.now();
    window->addSubview(view);
    view->layoutIfNeeded();
    auto at = [&](double t) { ui.advanceBy(t0 + t - loop.now()); };
    const View& text = *view->callToActionLabel();
    const View& pill = *view->dynamicHomeAffordance();
    EXPECT_EQ(text.alpha(), 0) << "only the hint shows the text";

    at(2.9);
    EXPECT_TRUE(text.animationKeys().empty()) << "a 3 s pause first";
    at(3.0);
    EXPECT_EQ(text.animationKeys().size(), 6u);
    EXPECT_EQ(pill.animationKeys().size(), 3u);
    ASSERT_TRUE(text.animationForKey("kDVYGreetdeckHomeAffordanceNormalAnimation-opacity-2"));
    ASSERT_TRUE(pill.animationForKey("kDVYGreetdeckHomeAffordanceNormalAnimation-position.y-0"));
    EXPECT_TRUE(text.animationForKey("kDVYGreetdeckHomeAffordanceNormalAnimation-opacity-2")->value(kDVYGreetdeckIsLastAnimationKey));
    EXPECT_FALSE(text.animationForKey("kDVYGreetdeckHomeAffordanceNormalAnimation-opacity-1")->value(kDVYGreetdeckIsLastAnimationKey));

    // Each repetition lasts 4 s; at its key times the text is 30 pt up, then 0.8 opaque, the pill 15 pt up.
    for (int repetition = 0; repetition < 3; ++repetition) {
        const double start = 3.0 + 4.0 * repetition;
        at(start + 0.16 * 4);
        EXPECT_NEAR(offset(text, "position.y"), -30, 1e-6) << repetition;
        EXPECT_NEAR(offset(pill, "position.y"), -15, 1e-6) << repetition;
        if (repetition == 1) {
            EXPECT_FALSE(ui.snapshot(*window, "mid-hint").empty());
        }
        at(start + 0.2 * 4);
        EXPECT_NEAR(text.layerPresentationValue("opacity"), 0.8, 1e-6) << repetition;
    }
    at(15.1);
    EXPECT_TRUE(text.animationKeys().empty());
    EXPECT_TRUE(pill.animationKeys().empty());
    at(17.9);
    EXPECT_TRUE(text.animationKeys().empty()) << "the next cycle waits 3 s again";
    at(18.1);
    EXPECT_EQ(text.animationKeys().size(), 6u) << "the next cycle";

    // Removed from the window mid-hint: 0.2 s back to rest, and no further cycle.
    at(18.0 + 0.16 * 4);
    const double lifted = offset(text, "position.y");
    ASSERT_LT(lifted, -20);
    view->removeFromSuperview();
    EXPECT_EQ(text.animationKeys(), std::vector<std::string>({"kDVYGreetdeckHomeAffordanceResetAnimation-position.y-0",
                                                                "kDVYGreetdeckHomeAffordanceResetAnimation-opacity-0"}));
    EXPECT_EQ(pill.animationKeys(), std::vector<std::string>({"kDVYGreetdeckHomeAffordanceResetAnimation-position.y-0"}));
    EXPECT_NEAR(offset(text, "position.y"), lifted, 1e-6) << "it starts where the hint was";
    ui.advanceBy(0.1);
    EXPECT_LT(offset(text, "position.y"), -1);
    EXPECT_GT(offset(text, "position.y"), lifted + 1);
    ui.advanceBy(0.12);
    EXPECT_TRUE(text.animationKeys().empty());
    EXPECT_TRUE(pill.animationKeys().empty());
    EXPECT_EQ(text.layerPresentationValue("position.y"), text.layerModelValue("position.y"));
    EXPECT_EQ(text.layerPresentationValue("opacity"), 0);
    ui.advanceBy(10);
    EXPECT_TRUE(text.animationKeys().empty()) << "the pending cycle was cancelled";
}

TEST_F(Welcome, AHomeButtonDeviceShowsTheTextPlainlyAndTheSpinnerInItsPlace) {
    swipeDevice(false);
    window = ui.show(std::make_shared<RootScreen>());
    auto view = DVYGreetdeckView::make(Rect(0, 0, kWidth, kHeight), "Press home to unlock");
    window->addSubview(view);
    view->layoutIfNeeded();
    EXPECT_FALSE(view->dynamicHomeAffordance());
    EXPECT_TRUE(view->callToActionLabel()->isVisible());
    EXPECT_EQ(view->callToActionLabel()->alpha(), 1);
    // Its centre 55 pt above the bottom by half its height; the spinner on it.
    const Rect cta = view->callToActionLabel()->frame();
    EXPECT_NEAR(cta.maxY(), kHeight - 55, 1e-6);
    EXPECT_NEAR(view->spinner()->center().y, cta.midY(), 1e-6);
    ui.advanceBy(10);
    EXPECT_TRUE(view->callToActionLabel()->animationKeys().empty()) << "no hints";

    view->startProgressAnimation();
    EXPECT_TRUE(view->spinner()->isAnimating());
    EXPECT_FALSE(view->callToActionLabel()->isVisible());
    view->stopProgressAnimation();
    EXPECT_FALSE(view->spinner()->isAnimating());
    EXPECT_TRUE(view->callToActionLabel()->isVisible());
    std::thread([view] { view->setCallToActionLabelEnabled(false); }).join();  // from another queue: the change lands on the main one
    EXPECT_FALSE(view->isCallToActionLabelEnabled());
    EXPECT_TRUE(view->callToActionLabel()->isVisible());
    ui.advanceBy(0);
    EXPECT_FALSE(view->callToActionLabel()->isVisible());
    view->setCallToActionLabelEnabled(true);
    ui.advanceBy(0);
    EXPECT_TRUE(view->callToActionLabel()->isVisible());
}

// ---- the swipe-up tracker

TEST_F(Welcome, PansLiftTheContentAndFireOnceAtTheThreshold) {
    swipeDevice(true);
    auto screen = std::make_shared<CountingWelcome>();
    showOnWallpaper(screen);
    auto tracker = screen->swipeUpAnimationController();
    ASSERT_TRUE(tracker);
    auto view = screen->greetdeckView();
    ASSERT_EQ(view->frameInWindow(), Rect(0, 0, kWidth, kHeight));
    GestureRecognizer& recognizer = *tracker->panGesture();

    // From above the bottom 100 pt: not recognised at all.
    pan(recognizer, {384, kHeight - 101}, {{384, kHeight - 150}, {384, kHeight - 250}});
    EXPECT_EQ(view->translation().y, 0);
    EXPECT_EQ(screen->triggered, 0);
    EXPECT_TRUE(view->isCallToActionLabelEnabled());

    // Downwards: nothing moves.
    pan(recognizer, {384, kHeight - 60}, {{384, kHeight - 45}, {384, kHeight - 30}});
    EXPECT_EQ(view->translation().y, 0);

    // Half way (-50): lifted by 100·0.5 / 3^0.5 = 28.87 pt over the black strip; the hint is off meanwhile.
    pan(recognizer, {384, kHeight - 40}, {{384, kHeight - 60}, {384, kHeight - 90}}, /*release=*/false);
    EXPECT_NEAR(view->translation().y, -28.8675, 1e-3);
    const auto strip = tracker->blackBottomView();
    EXPECT_EQ(strip->window(), window.get());
    EXPECT_EQ(strip->backgroundColor(), Color::black());
    EXPECT_NEAR(strip->frame().y(), kHeight - 28.8675, 1e-3);
    EXPECT_NEAR(strip->frame().height(), 28.8675, 1e-3);
    EXPECT_EQ(strip->frame().width(), kWidth);
    EXPECT_FALSE(view->isCallToActionLabelEnabled());
    EXPECT_FALSE(ui.snapshot(*window, "half-swipe").empty());
    recognizer.handleTouchesEnded({Touch{1, {384, kHeight - 90}, loop.now()}});
    EXPECT_TRUE(view->isCallToActionLabelEnabled()) << "released: the hint comes back";
    ui.advanceBy(0.15);
    EXPECT_LT(view->translation().y, -1) << "springing back";
    ui.advanceBy(0.17);
    EXPECT_EQ(view->translation().y, 0);
    EXPECT_EQ(strip->frame().height(), 0);
    EXPECT_EQ(screen->triggered, 0);

    // To -100: one confirmation; the pan ends there and the content springs back in 0.3 s.
    pan(recognizer, {384, kHeight - 40}, {{384, kHeight - 80}, {384, kHeight - 140}, {384, kHeight - 200}, {384, kHeight - 300}});
    EXPECT_EQ(screen->triggered, 1);
    EXPECT_EQ(recognizer.state(), GestureState::Possible);
    EXPECT_TRUE(recognizer.isEnabled());
    EXPECT_TRUE(view->isCallToActionLabelEnabled());
    ui.advanceBy(0.31);
    EXPECT_EQ(view->translation().y, 0);
    EXPECT_EQ(screen->triggered, 1);

    // Disabled, it takes no pan.
    tracker->setEnabled(false);
    pan(recognizer, {384, kHeight - 40}, {{384, kHeight - 80}, {384, kHeight - 200}});
    EXPECT_EQ(screen->triggered, 1);
}

TEST_F(Welcome, TheLiftEasesOff) {
    EXPECT_EQ(DVYSwipeUpAnimationController::liftForProgress(0), 0);
    EXPECT_NEAR(DVYSwipeUpAnimationController::liftForProgress(0.5), 28.87, 0.005);
    EXPECT_NEAR(DVYSwipeUpAnimationController::liftForProgress(1), 33.33, 0.005);
    EXPECT_NEAR(DVYSwipeUpAnimationController::liftForProgress(0.91), 33.49, 0.01);
}

// ---- the assigned student's screen

TEST_F(Welcome, TheAssignedStudentIsActiveWhileShownAndNotYouClearsItBeforeThePop) {
    swipeDevice(false);
    auto screen = std::make_shared<DVYAssignedStudentViewController>(student());
    std::vector<std::pair<std::optional<std::string>, bool>> calls;  // identifier, screen still on top
    screen->setActiveStudentSetter([&](std::optional<std::string> id, std::function<void(std::optional<vorn::Error>)> done) {
        calls.emplace_back(id, navigation->NavigationController::topViewController() == screen);
        done(vorn::Error("TestDomain", 1));  // only logged
    });
    screen->setUserExists([](const std::string&) { return true; });
    screen->setAuthenticationController(flow.get());
    services->answerModeFetch = false;  // the login waits at its first step
    showOnWallpaper(screen);
    EXPECT_EQ(screen->greetdeckView()->greetingLabel()->text(), "Hello, Elena");
    EXPECT_EQ(screen->greetdeckView()->callToActionLabel()->text(), "Press home to unlock");
    EXPECT_FALSE(screen->swipeUpAnimationController()) << "no tracker on a home-button device";
    EXPECT_EQ(screen->view()->accessibilityIdentifier(), "DVYGreetdeckView");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, std::optional<std::string>("s1"));
    ASSERT_TRUE(screen->bottomLeftVibrantButton());
    EXPECT_EQ(screen->bottomLeftVibrantButton()->title(), "Not you?");
    EXPECT_FALSE(ui.snapshot(*window, "welcome-assigned").empty());

    // The home button's single press starts the student's login.
    EXPECT_TRUE(DVYHomeButtonController::sharedController().singleTapActivated());
    vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonSingleTapNofication);
    ui.advanceBy(0.5);
    EXPECT_NE(std::find(services->calls.begin(), services->calls.end(), "fetchAuthMode"), services->calls.end()) << "the login started";

    ASSERT_TRUE(ui.tap(*screen->bottomLeftVibrantButton()));
    ui.advanceBy(0.6);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, std::nullopt);
    EXPECT_TRUE(calls[1].second) << "cleared before the pop";
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(DVYHomeButtonController::sharedController().singleTapActivated()) << "the press is live only while it shows";
}

TEST_F(Welcome, AnUnknownStudentAtTheUserLimitGetsTheAlertAndNoLogin) {
    swipeDevice(false);
    newUserAllowed = false;
    auto screen = std::make_shared<DVYAssignedStudentViewController>(student());
    screen->setActiveStudentSetter([](std::optional<std::string>, std::function<void(std::optional<vorn::Error>)>) {});
    screen->setUserExists([](const std::string&) { return false; });
    screen->setAuthenticationController(flow.get());
    showOnWallpaper(screen);
    screen->homeButtonSingleTapped();
    ui.advanceBy(0.5);
    EXPECT_TRUE(services->calls.empty());
    auto alert = std::dynamic_pointer_cast<AlertController>(navigation->NavigationController::topViewController()->presentedViewController());
    EXPECT_TRUE(alert) << "the user-limit alert";
}

TEST_F(Welcome, OnASwipeDeviceTheSwipeWaitsForTheAuthenticationMode) {
    swipeDevice(true);
    services->answerModeFetch = false;
    auto screen = std::make_shared<DVYAssignedStudentViewController>(student());
    screen->setActiveStudentSetter([](std::optional<std::string>, std::function<void(std::optional<vorn::Error>)>) {});
    screen->setUserExists([](const std::string&) { return true; });
    screen->setAuthenticationController(flow.get());
    showOnWallpaper(screen);
    auto view = screen->greetdeckView();
    EXPECT_EQ(view->callToActionLabel()->text(), "Swipe up to unlock");
    ASSERT_TRUE(screen->swipeUpAnimationController());
    EXPECT_TRUE(screen->isFetchingAuthMode());
    EXPECT_FALSE(screen->swipeUpAnimationController()->isEnabled());
    EXPECT_FALSE(view->isCallToActionLabelEnabled());
    EXPECT_TRUE(view->spinner()->isAnimating());
    EXPECT_EQ(services->calls, std::vector<std::string>{"fetchAuthMode"});
    ui.advanceBy(5);
    EXPECT_TRUE(view->callToActionLabel()->animationKeys().empty()) << "no hint while the mode is fetched";
    pan(*screen->swipeUpAnimationController()->panGesture(), {384, kHeight - 40}, {{384, kHeight - 80}, {384, kHeight - 200}});
    ui.advanceBy(0.5);
    EXPECT_EQ(services->calls, std::vector<std::string>{"fetchAuthMode"}) << "a swipe starts nothing yet";

    ASSERT_TRUE(services->pendingModeReply);
    services->pendingModeReply(1, std::nullopt);
    ui.advanceBy(0.1);
    EXPECT_FALSE(screen->isFetchingAuthMode());
    EXPECT_TRUE(screen->swipeUpAnimationController()->isEnabled());
    EXPECT_TRUE(view->isCallToActionLabelEnabled());
    EXPECT_FALSE(view->spinner()->isAnimating());
    ui.advanceBy(3 + 0.64);
    EXPECT_EQ(view->callToActionLabel()->animationKeys().size(), 6u) << "the hints begin";
    EXPECT_FALSE(ui.snapshot(*window, "welcome-assigned-swipe").empty());
}

// ---- the guest's screen

TEST_F(Welcome, TheGuestScreenGreetsWithoutANameAndShowsAFailedLoginInAnAlert) {
    swipeDevice(false);
    window = ui.show(navigation);
    window->setBackgroundColor(wallpaper());
    auto root = std::make_shared<RootScreen>();
    navigation->setViewControllers(DVYScreenStack{root}, false);
    ui.advanceBy(0.5);
    root->bottomRightVibrantButtonTapped();  // the guest button
    ui.advanceBy(0.6);
    auto screen = std::dynamic_pointer_cast<DVYAnonymousViewController>(navigation->NavigationController::topViewController());
    ASSERT_TRUE(screen);
    auto view = screen->greetdeckView();
    EXPECT_EQ(view->greetingLabel()->text(), "Hello");
    EXPECT_EQ(view->subtitleLabel()->text(), "Everything you do in this session will be erased when you log out.");
    EXPECT_EQ(view->callToActionLabel()->text(), "Press home to sign in");
    EXPECT_EQ(view->contact(), DVYContactCache::sharedInstance().contactWithGuestImage());
    EXPECT_EQ(screen->userInfo()->givenName(), "Guest");
    EXPECT_EQ(screen->bottomLeftVibrantButton()->title(), "Cancel");
    EXPECT_EQ(screen->imageTypeForBottomLeftVibrantButton(), 3);
    EXPECT_FALSE(ui.snapshot(*window, "welcome-guest").empty());

    screen->setAuthenticationController(flow.get());
    vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonSingleTapNofication);
    ui.advanceBy(0.5);
    EXPECT_FALSE(services->calls.empty()) << "the guest login started";

    screen->passcodeVerificationFailedWithErrorMessage(std::string("The guest session could not start."));
    ui.advanceBy(0.5);
    auto alert = std::dynamic_pointer_cast<AlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The guest session could not start.");
    EXPECT_EQ(navigation->NavigationController::topViewController(), screen) << "the screen stays";
}

TEST_F(Welcome, TheGuestScreenOnASwipeDevice) {
    swipeDevice(true);
    auto screen = std::make_shared<DVYAnonymousViewController>();
    showOnWallpaper(screen);
    EXPECT_EQ(screen->greetdeckView()->callToActionLabel()->text(), "Swipe up to sign in");
    ASSERT_TRUE(screen->swipeUpAnimationController());
    EXPECT_TRUE(screen->swipeUpAnimationController()->isEnabled()) << "the guest waits for nothing";
    ui.advanceBy(3 + 0.64);
    EXPECT_FALSE(ui.snapshot(*window, "welcome-guest-swipe").empty());
    ASSERT_TRUE(ui.tap(*screen->bottomLeftVibrantButton()));
    ui.advanceBy(0.6);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "cancel pops";
}

}  // namespace
