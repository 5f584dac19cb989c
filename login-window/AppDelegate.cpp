#include "AppDelegate.h"

#include "DVYAuthenticationController.h"
#include "DVYLegibilityObserver.h"
#include "DVYLog.h"
#include "DVYRosterhub.h"
#include "DVYSetupController.h"
#include "DVYUIUpdateSupport.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "KIP/KIPConnection.h"
#include "Lobby/LYError.h"
#include "Lobby/LYUser.h"
#include "Lobby/LobbyKit.h"
#include "Users/UMUserManager.h"

namespace {

const vorn::Logger& ui() { return DVYLog(DVYLogCategory::UIBehavior); }

// The getting-ready screen in its logging-out form.
class DVYGettingReadyViewController final : public DVYNavigationViewControllerProtocol {
public:
    explicit DVYGettingReadyViewController(std::int64_t titleType) : titleType_(titleType) {}
    std::string screenName() const override { return "DVYGettingReadyViewController"; }
    std::optional<bool> shouldAllowUIUpdate() const override { return false; }
    bool isGettingReadyViewController() const override { return true; }
    std::int64_t titleType() const { return titleType_; }

private:
    std::int64_t titleType_;
};

std::function<DVYScreen()>& loggingOutScreenFactory() {
    static std::function<DVYScreen()> factory;
    return factory;
}

}  // namespace

void AppDelegate::setLoggingOutScreenFactory(std::function<DVYScreen()> factory) { loggingOutScreenFactory() = std::move(factory); }

bool AppDelegate::shouldShowEveryScreenWhileLocked(const vorn::Expected<vorn::UMUser>& currentUser) {
    return currentUser && !currentUser->isLoginUser;
}

std::shared_ptr<AppDelegate> AppDelegate::make(std::shared_ptr<DVYPlatformServices> services, DVYNavigationHost* navigation,
                                               const DVYContainerSupport* container, DVYClassRosterController::Source source) {
    std::shared_ptr<AppDelegate> delegate(
        new AppDelegate(std::move(services), navigation, container ? *container : DVYContainerSupport::sharedInstance()));
    std::weak_ptr<AppDelegate> weak = delegate;
    delegate->roster_ = DVYClassRosterController::make(
        delegate->container_,
        [weak](std::shared_ptr<LYClassConfiguration> configuration) {
            if (auto self = weak.lock()) self->newClassRosterReceived(std::move(configuration));
        },
        std::move(source));
    return delegate;
}

AppDelegate::AppDelegate(std::shared_ptr<DVYPlatformServices> services, DVYNavigationHost* navigation,
                         const DVYContainerSupport& container)
    : services_(std::move(services)), navigationController_(navigation), container_(container),
      connectionQueue_(vorn::DispatchQueue::makeSerial("com.quorvin.Doorvey.lobbyd-connection")) {}

AppDelegate::~AppDelegate() {
    if (auto connection = connectionToLobbyD()) connection->invalidate();
    vorn::NotificationCenter::defaultCenter().removeObserver(mLegibilityObserver);
    if (services_) services_->endObservingHomeButtonDoublePress();
}

void AppDelegate::didFinishLaunching() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // 1-2
    DVYLogCreateAll();
    const std::string locale = services_->currentLocaleIdentifier();
    // 3
    services_->doorveyCheckIn([](std::optional<vorn::Error> error) {
        if (error) DVYLog().error("Check-in with the user manager failed: %@", *error);
    });
    // 4: the login user keeps its locale identifier in its auxiliary string.
    if (auto current = services_->currentUser(); current && current->isLoginUser && current->auxiliaryString != locale) {
        DVYLog().notice("Setting login user's language (%@) to current locale identifier (%@)", current->auxiliaryString, locale);
        vorn::UMUser changed = *current;
        changed.auxiliaryString = locale;
        services_->commitChanges(changed, [](std::optional<vorn::Error> error) {
            if (error) DVYLog().error("Could not save the login user's language: %@", *error);
        });
    }
    // 5
    if (services_->shouldSetupAttentionAwareIdleTimer())
        services_->startAttentionAwareIdleTimer([weak] {
            if (auto self = weak.lock()) self->idleTimerFired();
        });
    // 6
    if (services_->preferredLocalization() == "ja") LYUser::setAutogeneratesPhoneticNameWithLocale(locale);
    // 7: the stack choice reads the recent users kept here; the first list follows the first reply.
    recentUsers_ = DVYRecentUsersFetcher::make([services = services_](DVYRecentUsersFetcher::Reply reply) { services->fetchRecentUsers(std::move(reply)); });
    recentUsers_->installAsRecentUsersSource();
    recentUsers_->refresh();
    initializeLoginWindow();
    // 8
    services_->registerUserListUpdateObserver([weak] {
        if (auto self = weak.lock()) self->userListDidUpdate();
    });
    // 9
    if (!services_->switchToWallpaperVariant(0)) DVYLog().notice("Unable to switch to lock screen wallpaper variant");
    // 10
    services_->setApplicationBackgroundStyle(DVYUIUpdateSupport::defaultBackgroundStyle());
    // 11
    if (services_->updateSceneClientSettings(0, 0, std::nullopt, std::nullopt)) {
        DVYLog().notice("Setting idle timer mode: Unlocked");
        DVYLog().notice("Setting wallpaper mode: Light");
    } else {
        DVYLog().notice("Unexpected scene settings class: %@", "none");
    }
    // 12
    vorn::DispatchQueue::global().async([services = services_] { services->enableWiFi(); });
    services_->setApplicationNetworkFlags(1, 1);
    services_->setUsesBackgroundNetwork();
    // 13
    services_->observeBluetoothPowerStatus();
    services_->turnBluetoothOn();
    // 14
    connectToLobbyD();
    // 15
    services_->clearPasteboard();
    // 16
    services_->appDidLaunch();
    // 17
    deleteAnyAccountsWeShould();
    // 18: the Wi-Fi picker belongs to the login session only.
    auto current = services_->currentUser();
    if (current && current->isLoginUser) {
        if (services_->homeButtonType() == 2) observeLockButtonDoubleTapEvent();
        else observeHomeButtonDoubleTapNotification();
    } else {
        DVYLog().notice("Not the login user's session: the Wi-Fi picker is not bound");
    }
    // 19
    if (services_->isInternalBuild()) observeHomeButtonLongPressNotification();
    // 20
    mLegibilityObserver = vorn::NotificationCenter::defaultCenter().addObserver(
        DVYLegibilitySettingsDidChangeNotification, nullptr, [weak](const vorn::Notification&) {
            if (auto self = weak.lock()) self->legibilitySettingsDidChange();
        });
}

void AppDelegate::initializeLoginWindow() {
    generateLoginUserView();
    // The navigation controller's delegate is the gate; the window is the UI layer's.
    DVYUIUpdateSupport::Environment environment;
    environment.navigation = navigationController_;
    std::weak_ptr<DVYPlatformServices> services = services_;
    environment.updateSceneClientSettings = [services](std::int64_t idle, const std::optional<std::string>& name, std::int64_t rotation) {
        auto s = services.lock();
        return s && s->updateSceneClientSettings(idle, std::nullopt, name, rotation);
    };
    environment.isNewUserAbleToLogin = [services] {
        auto s = services.lock();
        if (!s) return true;
        std::int64_t deviceUsers = 0;
        for (const auto& u : s->allUsers()) deviceUsers += u.isLoginUser ? 0 : 1;
        return deviceUsers < vorn::UMUserManager::sharedManager()->maxNumberOfUsers();
    };
    DVYUIUpdateSupport::sharedInstance().setEnvironment(std::move(environment));
}

void AppDelegate::reinitializeLoginWindow(DVYNavigationHost* navigation) {
    navigationController_ = navigation;
    initializeLoginWindow();
}

void AppDelegate::generateLoginUserView() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Once per process: the test mode's fast relaunch builds the window again.
    if (mConfigurationDidChangeNotificationToken == -1) {
        const bool registered = services_->registerConfigurationDidChange([weak] {
            if (auto self = weak.lock()) self->fetchConfiguration();
        });
        mConfigurationDidChangeNotificationToken = registered ? 1 : -1;
    }
    readCachedClassRoster();
    fetchConfiguration();
}

void AppDelegate::deleteAnyAccountsWeShould() {
    auto current = services_->currentUser();
    for (const auto& user : services_->allUsers()) {
        // "Not the current user" means another account: compared by uid.
        if (!user.isAuditor || (current && current->uid == user.uid)) continue;
        auto services = services_;
        services_->deleteUser(user, [services, name = user.name](std::optional<vorn::Error> error) {
            if (error) return DVYLog().debug("Could not delete user: %{private}@, error: %@", name, *error);
            DVYLog().notice("Deleted user: %{private}@", name);
            services->userDeletedForReason(1);
        });
    }
}

void AppDelegate::observeHomeButtonDoubleTapNotification() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    services_->observeHomeButtonDoublePress([weak] {
        if (auto self = weak.lock()) self->menuButtonPressed();
    });
}

void AppDelegate::observeLockButtonDoubleTapEvent() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    services_->startConsumingLockButtonDoublePress([weak] {
        if (auto self = weak.lock()) self->menuButtonPressed();
    });
}

void AppDelegate::observeHomeButtonLongPressNotification() {
    if (!services_->isInternalBuild()) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    services_->observeHomeButtonLongPress([weak] {
        if (auto self = weak.lock()) self->menuButtonLongPressed();
    });
}

void AppDelegate::menuButtonPressed() {
    ui().notice("Home button / lock button double-press");
    services_->showWiFiPicker();
}

void AppDelegate::menuButtonLongPressed() {
    if (!services_->isInternalBuild()) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self || self->logViewerMade_) return;
        if (self->testSupport_ && self->testSupport_->disablesLogViewer()) return;
        self->logViewerMade_ = true;  // the log viewer is an outside component; made once
        DVYLog().notice("Log viewer set up");
    });
}

void AppDelegate::idleTimerFired() {
    ui().notice("Logout because of inactivity in login session");
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self || !self->navigationController_) return;
        DVYScreen screen = loggingOutScreenFactory() ? loggingOutScreenFactory()() : nullptr;
        if (!screen) screen = std::make_shared<DVYGettingReadyViewController>(1);
        ui().notice("Goodbye view is about to appear...");
        DVYPushGettingReadyScreen(*self->navigationController_, screen, [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->services_->appWillTerminate();
            self->services_->switchToLoginUser([](std::optional<vorn::Error> error) {
                if (error) DVYLog().error("Error switching to login user: %@", *error);
            });
        });
    });
}

void AppDelegate::userListDidUpdate() {
    DVYLog().notice("User list did update");
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak] {
        DVYSetupController::sharedController().updateRecentUsersViewControllersIfNeeded();
        // The fresh list updates the screens again, once it is answered.
        if (auto self = weak.lock(); self && self->recentUsers_) self->recentUsers_->refresh();
    });
}

void AppDelegate::legibilitySettingsDidChange() {
    ui().notice("DVYLegibilitySettingsDidChangeNotification is caught...");
    services_->clearImageCaches();
    services_->clearGroupAndGuestImageContact();
    DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(true, false);
}

void AppDelegate::newClassRosterReceived(std::shared_ptr<LYClassConfiguration> configuration) {
    auto& hub = DVYRosterhub::sharedInstance();
    hub.setClassConfiguration(configuration);
    LYUserArray users;
    if (auto held = hub.classConfiguration()) {
        users = held->students();
        users.insert(users.end(), held->instructors().begin(), held->instructors().end());
    }
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    // The random pictures are a test switch of internal builds; elsewhere the key is ignored.
    if (defaults && defaults->boolForKey("DVYAssignRandomImages") && services_->isInternalBuild()) {
        DVYLog(DVYLogCategory::ImageFetching).notice("Assigning fixed images randomly to users");
        services_->assignImagesRandomlyToUsers(users);
    } else {
        DVYLog(DVYLogCategory::ImageFetching).debug("Fetching photos of %zu users", users.size());
        services_->fetchAllPhotosForUsers(users);
    }
    DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(true, true);
}

// Login service link.

std::shared_ptr<vorn::KIPConnection> AppDelegate::connectionToLobbyD() const {
    std::lock_guard lock(mutex_);
    return connectionToLobbyD_;
}

std::shared_ptr<vorn::KIPExportedObject> AppDelegate::makeExportedObject() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto exported = vorn::KIPExportedObject::make();
    // Only the login service may drive the window.
    auto trusted = [] {
        auto connection = vorn::KIPConnection::current();
        if (connection && connection->boolValueForEntitlement(LYServiceEntitlement)) return true;
        DVYLog().error("Ignoring a call from pid %d: it is not the login service", connection ? int(connection->processIdentifier()) : 0);
        return false;
    };
    auto reply = [](vorn::KIPReply r) {
        return [r](std::optional<vorn::Error> error) {
            if (error) r(vorn::makeUnexpected(*error));
            else r(vorn::Dictionary{});
        };
    };
    exported->handle(LYChooseUserOperation, [weak, trusted, reply](const vorn::Dictionary& args, vorn::KIPReply r) {
        auto self = weak.lock();
        if (!self || !trusted()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeNoLoginWindow)));
        const vorn::Value* student = args.find(LYStudentIdentifierKey);
        const vorn::Value* classID = args.find(LYClassIdentifierKey);
        const vorn::Value* password = args.find(LYPasswordKey);
        if (student && !student->isString()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeStudentNotFound)));
        if ((classID && !classID->isString()) || (password && !password->isData()))
            return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeClassNotFound)));
        std::optional<vorn::SecretData> secret;
        if (password) secret.emplace(*password->asData());
        self->chooseUserWithIdentifier(student ? std::optional(*student->asString()) : std::nullopt,
                                       classID ? std::optional(*classID->asString()) : std::nullopt, std::move(secret), reply(r));
    });
    exported->handle(LYLoginQuorvinIDOperation, [weak, trusted, reply](const vorn::Dictionary& args, vorn::KIPReply r) {
        auto self = weak.lock();
        if (!self || !trusted()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeNoLoginWindow)));
        auto name = args.string(LYQuorvinIDKey);
        const vorn::Value* password = args.find(LYPasswordKey);
        if (!name || name->empty()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeStudentNotFound)));
        if (password && !password->isData()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeClassNotFound)));
        vorn::SecretData secret = password ? vorn::SecretData(*password->asData()) : vorn::SecretData();
        self->loginQuorvinID(*name, std::move(secret), args.boolValue(LYLocalLoginOnlyKey), reply(r));
    });
    exported->handle(LYSaveClassConfigurationOperation, [weak, trusted, reply](const vorn::Dictionary& args, vorn::KIPReply r) {
        auto self = weak.lock();
        if (!self || !trusted()) return r(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeNoLoginWindow)));
        self->saveClassConfiguration(args.data(LYClassConfigurationKey), reply(r));
    });
    exported->handleMessage(LYCheckedInWithLobbyDMessage, [weak, trusted](const vorn::Dictionary&) {
        if (auto self = weak.lock(); self && trusted()) self->checkedInWithLobbyD();
    });
    exported->handleMessage(LYPresentUserSwitchTestDonePopupMessage, [weak, trusted](const vorn::Dictionary&) {
        if (auto self = weak.lock(); self && trusted()) self->presentUserSwitchTestDonePopup();
    });
    exported->handleMessage(LYPresentUserSwitchTestOngoingIndicatorMessage, [weak, trusted](const vorn::Dictionary&) {
        auto self = weak.lock();
        if (!self || !trusted()) return;
        self->presentUserSwitchTestOngoingIndicatorWithCancelAction([weak] {
            if (auto self = weak.lock())
                if (auto connection = self->connectionToLobbyD()) connection->send(LYUserSwitchTestCancelledMessage);
        });
    });
    exported->handleMessage(LYHideUserSwitchTestOngoingIndicatorMessage, [weak, trusted](const vorn::Dictionary&) {
        if (auto self = weak.lock(); self && trusted()) self->hideUserSwitchTestOngoingIndicator();
    });
    return exported;
}

void AppDelegate::connectToLobbyD() {
    lobbydAcceptedOurConnection_ = false;
    vorn::KIPConfiguration configuration;
    configuration.queue = connectionQueue_;
    auto connection = vorn::KIPConnection::make(LYLobbyDaemonDoorveyServiceName, vorn::kKIPConnectionPrivileged, configuration);
    {
        std::lock_guard lock(mutex_);
        connectionToLobbyD_ = connection;
    }
    connection->setExportedObject(makeExportedObject());
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    connection->setInterruptionHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        DVYLog().notice("The connection to lobbyd was interrupted");
        if (self->lobbydAcceptedOurConnection_) self->checkInWhenLobbyDIsBack(0);
    });
    connection->setInvalidationHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        DVYLog().notice("The connection to lobbyd was invalidated");
        std::lock_guard lock(self->mutex_);
        self->connectionToLobbyD_.reset();
    });
    connection->resume();
    checkInWithLobbyD();
}

// There is no service manager to start lobbyd again on our message: wait
// for its socket (bounded), so the check-in does not find the service missing.
void AppDelegate::checkInWhenLobbyDIsBack(int attempt) {
    constexpr int kAttempts = 240;
    constexpr double kInterval = 0.25;
    if (vorn::fileExists(vorn::KIPConnection::socketPath(LYLobbyDaemonDoorveyServiceName)) || attempt >= kAttempts)
        return checkInWithLobbyD();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    connectionQueue_->asyncAfter(kInterval, [weak, attempt] {
        if (auto self = weak.lock()) self->checkInWhenLobbyDIsBack(attempt + 1);
    });
}

void AppDelegate::checkInWithLobbyD() {
    auto connection = connectionToLobbyD();
    if (!connection) return;
    connection->remoteObjectProxy([](const vorn::Error& error) {
        DVYLog().error("Getting a proxy to lobbyd failed, error: %@.", error);
    }).send(LYDoorveyCheckedInMessage);
}

void AppDelegate::checkedInWithLobbyD() {
    DVYLog().notice("lobbyd accepted our check-in");
    lobbydAcceptedOurConnection_ = true;
}

void AppDelegate::chooseUserWithIdentifier(std::optional<std::string> studentIdentifier, std::optional<std::string> classID,
                                           std::optional<vorn::SecretData> password, Completion completion) {
    auto& hub = DVYRosterhub::sharedInstance();
    std::shared_ptr<const LYClass> found = classID ? hub.classInfoForClassID(*classID) : nullptr;
    std::shared_ptr<LYUser> student;
    std::optional<vorn::Error> error;
    if (found) {
        if (studentIdentifier) student = hub.studentForStudentIdentifier(*studentIdentifier, *found);
    } else {
        if (studentIdentifier) student = hub.studentForStudentIdentifier(*studentIdentifier);
        if (classID) error = LYError::errorWithCode(LYErrorCodeClassNotFound);
    }
    // No student means nothing to log in: a named one that is missing, or none named at all.
    if (!student && (studentIdentifier || !error)) error = LYError::errorWithCode(LYErrorCodeStudentNotFound);
    if (error) {
        if (completion) completion(error);
        return;
    }
    if (password) {
        services_->loginInitiatedByOrvelle();
        return programmaticallyAuthenticateWithUser(student, std::move(*password), std::move(completion));
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak, student, found, completion] {
        if (auto self = weak.lock()) self->presentUserLoginViewControllerForUserInfo(student, found);
        if (completion) completion(std::nullopt);
    });
}

void AppDelegate::programmaticallyAuthenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password,
                                                       Completion completion) {
    services_->setAllApplicationsProgress(true, 100);
    auto services = services_;
    DVYAuthenticationController::sharedController().authenticateWithUser(
        std::move(user), std::move(password), [services, completion](std::optional<vorn::Error> error) {
            services->setAllApplicationsProgress(false, 100);
            if (completion) completion(std::move(error));
        });
}

void AppDelegate::presentUserLoginViewControllerForUserInfo(std::shared_ptr<LYUser> user, std::shared_ptr<const LYClass> inClass) {
    if (!navigationController_) return;
    navigationController_->setViewControllers(DVYSetupController::sharedController().viewControllerStackForAssignedUser(user, inClass),
                                              true);
}

void AppDelegate::loginQuorvinID(std::string name, vorn::SecretData password, bool localLoginOnly, Completion completion) {
    DVYLog(DVYLogCategory::Auth).debug("Account login (kernel trace 0x2B/0x71/1)");
    if (localLoginOnly) {
        DVYAuthenticationController::sharedController().createAndLoginLocalUserWithUsername(std::move(name), std::move(password),
                                                                                            std::move(completion));
        return;
    }
    auto user = LYUser::make();
    user->setUsername(name);
    programmaticallyAuthenticateWithUser(user, std::move(password), std::move(completion));
}

void AppDelegate::saveClassConfiguration(std::optional<vorn::Data> archive, Completion completion) {
    roster_->saveClassConfiguration(std::move(archive), std::move(completion));
}

AppDelegate::TestIndicators AppDelegate::testIndicators() const {
    std::lock_guard lock(mutex_);
    return testIndicators_;
}

// The internal test calls: nothing on a customer build; the work on the main
// queue, the window's presenters called without the lock held (a cancel action
// reaches the connection, which takes it).
void AppDelegate::onMainIfInternal(std::function<void(AppDelegate&)> work) {
    if (!services_->isInternalBuild()) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    vorn::DispatchQueue::main().async([weak, work] {
        if (auto self = weak.lock()) work(*self);
    });
}

void AppDelegate::presentUserSwitchTestDonePopup() {
    onMainIfInternal([](AppDelegate& self) {
        {
            std::lock_guard lock(self.mutex_);
            ++self.testIndicators_.donePopups;
        }
        DVYLog().notice("Showing the user-switch test's done pop-up");
        if (self.testPresenters_.presentDoneScreen) self.testPresenters_.presentDoneScreen();
    });
}

void AppDelegate::presentUserSwitchTestOngoingIndicatorWithCancelAction(std::function<void()> cancel) {
    onMainIfInternal([cancel](AppDelegate& self) {
        {
            std::lock_guard lock(self.mutex_);
            if (!self.testOngoingIndicatorCancelAction_) ++self.testIndicators_.ongoingIndicatorsMade;
            self.testOngoingIndicatorCancelAction_ = cancel;
            self.testIndicators_.ongoingIndicatorShown = true;
        }
        DVYLog().notice("Showing the user-switch test's ongoing indicator");
        if (self.testPresenters_.showOngoingIndicator) self.testPresenters_.showOngoingIndicator(cancel);
    });
}

void AppDelegate::hideUserSwitchTestOngoingIndicator() {
    onMainIfInternal([](AppDelegate& self) {
        {
            std::lock_guard lock(self.mutex_);
            self.testIndicators_.ongoingIndicatorShown = false;
        }
        if (self.testPresenters_.hideOngoingIndicator) self.testPresenters_.hideOngoingIndicator();
    });
}
