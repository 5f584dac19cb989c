// The login window's application delegate: the launch sequence in its fixed
// order, the link to the login service (lobbyd) with its check-in and the
// calls it serves, the roster's fetch and cache, and the handlers of
// hardware buttons, the idle timer, user-list and wallpaper changes.
//
//   auto delegate = AppDelegate::make(services, navigation);
//   delegate->didFinishLaunching();                 // main thread
//
// The login service's calls arrive on the connection's own queue and are
// served only when the service holds LYServiceEntitlement. Launch, buttons,
// the idle logout and stack changes run on the main thread.
#pragma once

#include "DVYClassRosterController.h"
#include "DVYNavigationHost.h"
#include "DVYPlatformServices.h"
#include "DVYRecentUsersFetcher.h"
#include "DVYTestSupport.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/SecretData.h"
#include "Lobby/LYClass.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {
class KIPConnection;
class KIPExportedObject;
class DispatchQueue;
}

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;

    // `navigation` must outlive the delegate; `container` defaults to the root's.
    static std::shared_ptr<AppDelegate> make(std::shared_ptr<DVYPlatformServices> services, DVYNavigationHost* navigation,
                                             const DVYContainerSupport* container = nullptr,
                                             DVYClassRosterController::Source source = {});
    ~AppDelegate();

    void didFinishLaunching();
    // The logging-out screen the idle logout pushes (the window's getting-ready
    // screen with title type 1); without one, a screen without a view stands in.
    static void setLoggingOutScreenFactory(std::function<DVYScreen()> factory);

    // Internal test support (see DVYTestSupport). Every screen of the process
    // shows while the device is locked in a student's session (a known current
    // user that is not the login user); the login user's screens answer for themselves.
    static bool shouldShowEveryScreenWhileLocked(const vorn::Expected<vorn::UMUser>& currentUser);
    // The test mode in force (none outside it); set before didFinishLaunching.
    void setTestSupport(std::shared_ptr<const DVYTestSupport> test) { testSupport_ = std::move(test); }
    // What shows the user-switch test's done screen and its ongoing indicator (the window's).
    struct TestPresenters {
        std::function<void()> presentDoneScreen;
        std::function<void(std::function<void()> cancel)> showOngoingIndicator;
        std::function<void()> hideOngoingIndicator;
    };
    void setTestPresenters(TestPresenters presenters) { testPresenters_ = std::move(presenters); }
    // The fast relaunch: the window's new navigation (it must outlive the delegate), then the window's set-up again.
    void reinitializeLoginWindow(DVYNavigationHost* navigation);

    // Login service link.
    void connectToLobbyD();
    void checkInWithLobbyD();
    bool lobbydAcceptedOurConnection() const { return lobbydAcceptedOurConnection_.load(); }
    std::shared_ptr<vorn::KIPConnection> connectionToLobbyD() const;

    // The calls the login service makes (on the connection's queue).
    void chooseUserWithIdentifier(std::optional<std::string> studentIdentifier, std::optional<std::string> classID,
                                  std::optional<vorn::SecretData> password, Completion completion);
    void loginQuorvinID(std::string name, vorn::SecretData password, bool localLoginOnly, Completion completion);
    void saveClassConfiguration(std::optional<vorn::Data> archive, Completion completion);
    void checkedInWithLobbyD();
    void presentUserSwitchTestDonePopup();
    void presentUserSwitchTestOngoingIndicatorWithCancelAction(std::function<void()> cancel);
    void hideUserSwitchTestOngoingIndicator();

    void programmaticallyAuthenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password, Completion completion);
    void presentUserLoginViewControllerForUserInfo(std::shared_ptr<LYUser> user, std::shared_ptr<const LYClass> inClass);

    // Roster.
    void readCachedClassRoster() { roster_->readCachedClassRoster(); }
    void fetchConfiguration() { roster_->fetchConfiguration(); }
    void newClassRosterReceived(std::shared_ptr<LYClassConfiguration> configuration);
    const std::shared_ptr<DVYClassRosterController>& rosterController() const { return roster_; }

    // Event handlers.
    void userListDidUpdate();
    void idleTimerFired();
    void menuButtonPressed();
    void menuButtonLongPressed();
    void legibilitySettingsDidChange();

    // What the internal test calls showed, for the log and tests.
    struct TestIndicators {
        int donePopups = 0;
        bool ongoingIndicatorShown = false;
        int ongoingIndicatorsMade = 0;
    };
    TestIndicators testIndicators() const;
    std::int32_t configurationDidChangeRegistered() const { return mConfigurationDidChangeNotificationToken; }

private:
    AppDelegate(std::shared_ptr<DVYPlatformServices> services, DVYNavigationHost* navigation, const DVYContainerSupport& container);
    void initializeLoginWindow();
    void checkInWhenLobbyDIsBack(int attempt);
    void onMainIfInternal(std::function<void(AppDelegate&)> work);
    void generateLoginUserView();
    void deleteAnyAccountsWeShould();
    void observeHomeButtonDoubleTapNotification();
    void observeLockButtonDoubleTapEvent();
    void observeHomeButtonLongPressNotification();
    std::shared_ptr<vorn::KIPExportedObject> makeExportedObject();

    std::int32_t mConfigurationDidChangeNotificationToken = -1;
    vorn::NotificationCenter::ObserverToken mLegibilityObserver;
    std::atomic<bool> lobbydAcceptedOurConnection_{false};
    std::shared_ptr<DVYPlatformServices> services_;
    DVYNavigationHost* navigationController_;
    const DVYContainerSupport& container_;
    std::shared_ptr<DVYClassRosterController> roster_;
    std::shared_ptr<DVYRecentUsersFetcher> recentUsers_;  // what the stack choice reads
    mutable std::mutex mutex_;
    std::shared_ptr<vorn::KIPConnection> connectionToLobbyD_;
    std::shared_ptr<vorn::DispatchQueue> connectionQueue_;
    std::function<void()> testOngoingIndicatorCancelAction_;
    TestIndicators testIndicators_;
    bool logViewerMade_ = false;
    std::shared_ptr<const DVYTestSupport> testSupport_;
    TestPresenters testPresenters_;
};
