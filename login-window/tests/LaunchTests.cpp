// The login window's launch order and event handlers, against recording seams.
#include "AppDelegate.h"
#include "DVYLegibilityObserver.h"
#include "DVYUIUpdateSupport.h"
#include "DoorveyTestSupport.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RecordingServices final : public DVYPlatformServices {
public:
    std::vector<std::string> calls;
    vorn::UMUser current{248, "login", "Login", true};
    std::vector<vorn::UMUser> users;
    std::vector<vorn::UMUser> committed;
    std::int64_t buttonType = 1;
    bool internal = false;
    std::string locale = "de_DE";
    std::function<void()> lockButton, homeButton, longPress;
    Completion pendingSwitch;

    void note(std::string call) { calls.push_back(std::move(call)); }
    std::string currentLocaleIdentifier() override { return note("locale"), locale; }
    std::string preferredLocalization() override { return locale.substr(0, 2); }
    void doorveyCheckIn(Completion c) override { note("checkIn"), c(std::nullopt); }
    vorn::Expected<vorn::UMUser> currentUser() override { return current; }
    void commitChanges(const vorn::UMUser& u, Completion c) override { note("commit"), committed.push_back(u), c(std::nullopt); }
    std::vector<vorn::UMUser> allUsers() override { return users; }
    void deleteUser(const vorn::UMUser& u, Completion c) override { note("delete " + u.name), c(std::nullopt); }
    void switchToLoginUser(Completion c) override { note("switchToLoginUser"), c(std::nullopt); }
    void registerUserListUpdateObserver(std::function<void()>) override { note("userListObserver"); }
    bool shouldSetupAttentionAwareIdleTimer() override { return true; }
    void startAttentionAwareIdleTimer(std::function<void()>) override { note("idleTimer"); }
    bool registerConfigurationDidChange(std::function<void()>) override { return note("configurationObserver"), true; }
    bool switchToWallpaperVariant(std::int64_t v) override { return note("wallpaper " + std::to_string(v)), true; }
    void setApplicationBackgroundStyle(std::int64_t s) override { note("backgroundStyle " + std::to_string(s)); }
    bool updateSceneClientSettings(std::optional<std::int64_t> idle, std::optional<std::int64_t> wallpaper,
                                   std::optional<std::optional<std::string>>, std::optional<std::int64_t>) override {
        note("scene " + std::to_string(idle.value_or(-1)) + " " + std::to_string(wallpaper.value_or(-1)));
        return true;
    }
    void setAllApplicationsProgress(bool on, std::int64_t) override { note(on ? "progress on" : "progress off"); }
    void enableWiFi() override {}
    void setApplicationNetworkFlags(std::int64_t, std::int64_t) override { note("networkFlags"); }
    void setUsesBackgroundNetwork() override { note("backgroundNetwork"); }
    void observeBluetoothPowerStatus() override { note("bluetoothObserver"); }
    void turnBluetoothOn() override { note("bluetoothOn"); }
    void showWiFiPicker() override { note("wifiPicker"); }
    void clearPasteboard() override { note("pasteboard"); }
    void appDidLaunch() override { note("appDidLaunch"); }
    void appWillTerminate() override { note("appWillTerminate"); }
    void userDeletedForReason(std::int64_t) override { note("userDeleted"); }
    void loginInitiatedByOrvelle() override { note("loginInitiatedByOrvelle"); }
    std::int64_t homeButtonType() override { return buttonType; }
    void startConsumingLockButtonDoublePress(std::function<void()> a) override { note("bind lock"), lockButton = std::move(a); }
    void observeHomeButtonDoublePress(std::function<void()> a) override { note("bind home"), homeButton = std::move(a); }
    void endObservingHomeButtonDoublePress() override {}
    void observeHomeButtonLongPress(std::function<void()> a) override { note("bind long press"), longPress = std::move(a); }
    bool isInternalBuild() override { return internal; }
    void clearImageCaches() override { note("clearImageCaches"); }
    void clearGroupAndGuestImageContact() override { note("clearContacts"); }
    void fetchAllPhotosForUsers(const std::vector<std::shared_ptr<LYUser>>& users) override {
        note("fetchPhotos " + std::to_string(users.size()));
    }
    void assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users) override {
        note("randomPhotos " + std::to_string(users.size()));
    }
};

// A navigation host whose pushes finish appearing only when told.
class SlowNavigation final : public DVYNavigationHost {
public:
    DVYScreenStack stack;
    std::function<void()> pendingAppear;
    void setViewControllers(const DVYScreenStack& s, bool) override { stack = s; }
    void pushViewController(const DVYScreen& s, bool, std::function<void()> didAppear) override {
        stack.push_back(s);
        pendingAppear = std::move(didAppear);
    }
    DVYScreen topViewController() const override { return stack.empty() ? nullptr : stack.back(); }
    bool lastOperationWasPop() const override { return false; }
    DVYScreen disappearingViewController() const override { return nullptr; }
    void setWindowUserInteractionEnabled(bool) override {}
    void presentAlert(const std::string&, const std::string&, bool) override {}
    void presentAlertWithOKAction(const std::string&, const std::string&, bool, std::function<void()>) override {}
};

class Launch : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    dvytest::TemporaryRoot root;
    DVYContainerSupport container{root.path + "/Library"};
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    SlowNavigation navigation;
    std::shared_ptr<AppDelegate> delegate;

    void SetUp() override { DVYUIUpdateSupport::reset(); }
    void TearDown() override { DVYUIUpdateSupport::reset(); }
    void launch() {
        delegate = AppDelegate::make(services, &navigation, &container,
                                     [](OVKPupilDaemonProxy::DictionaryReply reply) { reply(std::nullopt, std::nullopt); });
        delegate->didFinishLaunching();
        loop.runUntilIdle();
    }
    std::vector<std::string> without(std::vector<std::string> calls, const std::string& name) {
        std::erase(calls, name);
        return calls;
    }
};

TEST_F(Launch, StepsRunInTheirFixedOrder) {
    launch();
    const std::vector<std::string> expected = {"locale", "checkIn", "configurationObserver", "userListObserver", "wallpaper 0",
                                               "backgroundStyle 6", "scene 0 0", "networkFlags", "backgroundNetwork",
                                               "bluetoothObserver", "bluetoothOn", "pasteboard", "appDidLaunch", "bind home",
                                               "fetchPhotos 0"};  // the (empty) roster read at launch
    auto calls = without(without(services->calls, "commit"), "idleTimer");
    EXPECT_EQ(calls, expected);
    EXPECT_NE(std::find(services->calls.begin(), services->calls.end(), "idleTimer"), services->calls.end());
}

TEST_F(Launch, TheLocaleIsWrittenOnlyForTheLoginUserWhenItDiffers) {
    struct Case {
        bool loginUser;
        std::string stored;
        bool written;
    };
    for (const Case& c : {Case{true, "en_US", true}, Case{true, "de_DE", false}, Case{false, "en_US", false}}) {
        services = std::make_shared<RecordingServices>();
        services->current = vorn::UMUser(c.loginUser ? 248 : 501, c.loginUser ? "login" : "ada", "X", c.loginUser);
        services->current.auxiliaryString = c.stored;
        launch();
        ASSERT_EQ(services->committed.size(), c.written ? 1u : 0u) << c.stored << " " << c.loginUser;
        if (c.written) {
            EXPECT_EQ(services->committed[0].auxiliaryString, "de_DE");
        }
    }
}

TEST_F(Launch, HomeButtonTypeTwoBindsTheLockButtonOnly) {
    services->buttonType = 2;
    launch();
    EXPECT_TRUE(services->lockButton);
    EXPECT_FALSE(services->homeButton);
    services->lockButton();
    EXPECT_EQ(services->calls.back(), "wifiPicker");
}

TEST_F(Launch, OutsideTheLoginSessionNoButtonBindsTheWiFiPicker) {
    services->current = vorn::UMUser(501, "ada", "Ada");
    launch();
    EXPECT_FALSE(services->lockButton);
    EXPECT_FALSE(services->homeButton);
}

TEST_F(Launch, AuditorsAreDeletedExceptTheCurrentUser) {
    services->current = vorn::UMUser(248, "login", "Login", true);
    vorn::UMUser a(501, "audit1", "A"), b(502, "audit2", "B"), same(248, "audit3", "C"), plain(503, "ada", "Ada");
    a.isAuditor = b.isAuditor = same.isAuditor = true;
    services->users = {a, b, same, plain};
    launch();
    std::vector<std::string> deleted;
    for (const auto& c : services->calls) {
        if (c.starts_with("delete ")) deleted.push_back(c);
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"delete audit1", "delete audit2"}));
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "userDeleted"), 2);
}

TEST_F(Launch, LongPressOnlyOnInternalBuilds) {
    launch();
    EXPECT_FALSE(services->longPress);
    services = std::make_shared<RecordingServices>();
    services->internal = true;
    launch();
    EXPECT_TRUE(services->longPress);
}

TEST_F(Launch, IdleLogoutSwitchesOnlyAfterTheLoggingOutScreenAppeared) {
    launch();
    services->calls.clear();
    delegate->idleTimerFired();
    loop.runUntilIdle();
    ASSERT_TRUE(navigation.topViewController());
    EXPECT_EQ(navigation.topViewController()->screenName(), "DVYGettingReadyViewController");
    EXPECT_TRUE(services->calls.empty());
    ASSERT_TRUE(navigation.pendingAppear);
    navigation.pendingAppear();
    EXPECT_EQ(services->calls, (std::vector<std::string>{"appWillTerminate", "switchToLoginUser"}));
}

TEST_F(Launch, AWallpaperChangeClearsCachesAndReappliesTheStackAtOnce) {
    launch();
    DVYUIUpdateSupport::sharedInstance().beginDisablingViewUpdatesForReason("Busy");
    services->calls.clear();
    navigation.stack.clear();
    DVYLegibilityObserver observer([](std::int64_t) { return DKLegibilitySettings::withStyle(2); });
    observer.wallpaperDidChange();
    EXPECT_EQ(services->calls, (std::vector<std::string>{"clearImageCaches", "clearContacts"}));
    EXPECT_FALSE(navigation.stack.empty());  // not deferrable: applied although updates are held
}

}  // namespace

TEST_F(Launch, TheRandomPictureSwitchActsOnlyOnInternalBuilds) {
    auto defaults = vorn::UserDefaults::make("com.quorvin.Doorvey", root.path + "/Preferences");
    ASSERT_TRUE(defaults);
    ASSERT_TRUE((*defaults)->setBool(true, "DVYAssignRandomImages"));
    vorn::UserDefaults::setStandardUserDefaults(*defaults);
    for (const bool internal : {false, true}) {
        services = std::make_shared<RecordingServices>();
        services->internal = internal;
        launch();
        const auto& calls = services->calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "randomPhotos 0"), internal ? 1 : 0) << internal;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "fetchPhotos 0"), internal ? 0 : 1) << internal;
    }
    vorn::UserDefaults::setStandardUserDefaults(nullptr);
}

namespace {

TEST_F(Launch, TheUserSwitchTestCallsReachTheWindowsPresentersWithoutTheLockHeld) {
    services->internal = true;
    launch();
    std::vector<std::string> shown;
    AppDelegate::TestPresenters presenters;
    presenters.presentDoneScreen = [&] { shown.push_back("done"); };
    presenters.showOngoingIndicator = [&](std::function<void()> cancel) {
        shown.push_back("show");
        cancel();  // a cancel reaches the connection, which takes the delegate's lock
    };
    presenters.hideOngoingIndicator = [&] {
        shown.push_back("hide");
        (void)delegate->testIndicators();  // takes the lock too
    };
    delegate->setTestPresenters(presenters);
    int cancels = 0;
    delegate->presentUserSwitchTestOngoingIndicatorWithCancelAction([&] {
        ++cancels;
        (void)delegate->connectionToLobbyD();
    });
    delegate->hideUserSwitchTestOngoingIndicator();
    delegate->presentUserSwitchTestDonePopup();
    loop.runUntilIdle();
    EXPECT_EQ(shown, (std::vector<std::string>{"show", "hide", "done"}));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(delegate->testIndicators().ongoingIndicatorShown);
}

TEST_F(Launch, TheFastRelaunchSetsTheWindowUpAgainButObservesTheRosterOnce) {
    launch();
    SlowNavigation second;
    delegate->reinitializeLoginWindow(&second);
    loop.runUntilIdle();
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "configurationObserver"), 1);
    EXPECT_EQ(DVYUIUpdateSupport::sharedInstance().navigationHost(), &second);
}

}  // namespace
