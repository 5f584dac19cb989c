#include "DVYPlatformServices_Vorn.h"

#include "DVYAttentionAwareIdleTimer.h"
#include "DVYBluetoothSupport.h"
#include "DVYWiFiManager.h"
#include "DVYHomeButtonController.h"
#include "DVYLockButtonController.h"

#include "Foundation/DispatchQueue.h"

#include "DVYAggregateLogger.h"
#include "DVYLog.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/LocalizedStrings.h"
#include "Foundation/UserDefaults.h"
#include "KIP/SystemNotificationCenter.h"
#include "Lobby/LYPlatformSupport.h"
#include "Users/UMUserManager.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr const char* kBundleIdentifier = "com.quorvin.Doorvey";
constexpr const char* kConfigurationDidChange = "com.quorvin.pupild.configuration.didchange";
}

std::string DVYPlatformServices_Vorn::currentLocaleIdentifier() {
    auto languages = vorn::LocalizedStrings::processLanguages();
    return languages.empty() ? "en" : languages.front();
}

std::string DVYPlatformServices_Vorn::preferredLocalization() {
    std::string locale = currentLocaleIdentifier();
    return locale.substr(0, locale.find_first_of("_-"));
}

void DVYPlatformServices_Vorn::doorveyCheckIn(Completion completion) { vorn::UMUserManager::sharedManager()->doorveyCheckIn(std::move(completion)); }

vorn::Expected<vorn::UMUser> DVYPlatformServices_Vorn::currentUser() { return vorn::UMUserManager::sharedManager()->currentUser(); }

void DVYPlatformServices_Vorn::commitChanges(const vorn::UMUser& user, Completion completion) {
    vorn::UMUserManager::sharedManager()->commitChanges(user, std::move(completion));
}

std::vector<vorn::UMUser> DVYPlatformServices_Vorn::allUsers() {
    auto users = vorn::UMUserManager::sharedManager()->allUsers();
    return users ? *users : std::vector<vorn::UMUser>{};
}

void DVYPlatformServices_Vorn::deleteUser(const vorn::UMUser& user, Completion completion) {
    vorn::UMUserManager::sharedManager()->deleteUser(user, std::move(completion));
}

void DVYPlatformServices_Vorn::switchToLoginUser(Completion completion) {
    vorn::UMUserManager::sharedManager()->switchToLoginUser(std::move(completion));
}

void DVYPlatformServices_Vorn::registerUserListUpdateObserver(std::function<void()> handler) {
    if (auto token = vorn::UMUserManager::sharedManager()->registerUserListUpdateObserver(std::move(handler)); !token)
        DVYLog().error("Cannot observe the user list: %@", token.error());
}

class DVYPlatformServices_Vorn::IdleTimerDelegate final : public DVYAttentionAwareIdleTimerDelegate {
public:
    explicit IdleTimerDelegate(std::function<void()> fired) : fired_(std::move(fired)) {}
    void idleTimerFired() override { fired_(); }

private:
    std::function<void()> fired_;
};

DVYPlatformServices_Vorn::~DVYPlatformServices_Vorn() {
    vorn::NotificationCenter::defaultCenter().removeObserver(doublePressObserver_);
    vorn::NotificationCenter::defaultCenter().removeObserver(longPressObserver_);
    vorn::NotificationCenter::defaultCenter().removeObserver(bluetoothObserver_);
}

bool DVYPlatformServices_Vorn::shouldSetupAttentionAwareIdleTimer() {
    return DVYAttentionAwareIdleTimer::shouldSetupAttentionAwareIdleTimer();
}

void DVYPlatformServices_Vorn::startAttentionAwareIdleTimer(std::function<void()> fired) {
    idleTimerDelegate_ = std::make_shared<IdleTimerDelegate>(std::move(fired));
    auto& timer = DVYAttentionAwareIdleTimer::sharedInstance();
    timer.setDelegate(idleTimerDelegate_);
    timer.start();
}

bool DVYPlatformServices_Vorn::registerConfigurationDidChange(std::function<void()> handler) {
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        kConfigurationDidChange, nullptr, [handler](const vorn::SystemNotification&) { handler(); });
    if (!token) DVYLog().error("Cannot observe %{public}s: %@", kConfigurationDidChange, token.error());
    return token.has_value();
}

bool DVYPlatformServices_Vorn::switchToWallpaperVariant(std::int64_t variant) {
    return DKHomeScreenServices::shared().switchToWallpaperVariant(variant);
}

void DVYPlatformServices_Vorn::setApplicationBackgroundStyle(std::int64_t style) {
    if (auto r = DKHomeScreenServices::shared().setApplicationBackgroundStyle(style); !r) DVYLog().error("%@", r.error());
}

bool DVYPlatformServices_Vorn::updateSceneClientSettings(std::optional<std::int64_t> idleTimerMode, std::optional<std::int64_t> wallpaperMode,
                                                         std::optional<std::optional<std::string>> statusBarUserName,
                                                         std::optional<std::int64_t> rotationMode) {
    vorn::Dictionary changes;
    if (idleTimerMode) changes.set("idleTimerMode", *idleTimerMode);
    if (wallpaperMode) changes.set("wallpaperMode", *wallpaperMode);
    if (statusBarUserName) changes.set("statusBarUserName", *statusBarUserName ? vorn::Value(**statusBarUserName) : vorn::Value());
    if (rotationMode) changes.set("rotationMode", *rotationMode);
    auto r = DKHomeScreenServices::shared().updateSceneClientSettings(changes);
    if (!r) DVYLog().error("%@", r.error());
    return r.has_value();
}

void DVYPlatformServices_Vorn::setAllApplicationsProgress(bool on, std::int64_t maximum) {
    if (auto r = DKHomeScreenServices::shared().setAllApplicationsProgress(on, maximum); !r) DVYLog().error("%@", r.error());
}

void DVYPlatformServices_Vorn::enableWiFi() { DVYWiFiManager::sharedInstance().enableWiFi(); }

void DVYPlatformServices_Vorn::setApplicationNetworkFlags(std::int64_t wifi, std::int64_t cellular) {
    if (auto r = DKHomeScreenServices::shared().setNetworkFlags(kBundleIdentifier, wifi, cellular); !r) DVYLog().error("%@", r.error());
}

void DVYPlatformServices_Vorn::setUsesBackgroundNetwork() {}
void DVYPlatformServices_Vorn::observeBluetoothPowerStatus() {
    auto& bluetooth = DVYBluetoothSupport::sharedInstance();
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(bluetoothObserver_);
    bluetoothObserver_ = center.addObserver(DVYBluetoothPowerStatusChangedNotification, &bluetooth,
                                            [&bluetooth](const vorn::Notification&) { bluetooth.bluetoothStatus(); });
}

void DVYPlatformServices_Vorn::turnBluetoothOn() {
    DVYLog(DVYLogCategory::Bluetooth).notice("Turning Bluetooth on");
    DVYBluetoothSupport::sharedInstance().turnBluetoothOn();
}
void DVYPlatformServices_Vorn::showWiFiPicker() { DVYWiFiManager::sharedInstance().showWiFiPicker(); }

void DVYPlatformServices_Vorn::clearPasteboard() {
    if (auto r = DKHomeScreenServices::shared().setPasteboardStrings(vorn::Array{""}); !r) DVYLog().error("%@", r.error());
}

void DVYPlatformServices_Vorn::appDidLaunch() {
    auto users = vorn::UMUserManager::sharedManager()->allUsers();
    DVYAggregateLogger::appDidLaunch(users ? *users : std::vector<vorn::UMUser>{}, vorn::Date::now());
}
void DVYPlatformServices_Vorn::appWillTerminate() {
    auto manager = vorn::UMUserManager::sharedManager();
    auto users = manager->allUsers();
    DVYAggregateLogger::appWillTerminate(users ? static_cast<std::int64_t>(users->size()) : 0, manager->maxNumberOfUsers(),
                                         vorn::Date::now());
}
void DVYPlatformServices_Vorn::userDeletedForReason(std::int64_t reason) {
    DVYAggregateLogger::userDeletedForReason(static_cast<std::uint64_t>(std::max<std::int64_t>(0, reason)));
}
void DVYPlatformServices_Vorn::loginInitiatedByOrvelle() { DVYLog().debug("Usage: login initiated by Orvelle"); }

std::int64_t DVYPlatformServices_Vorn::homeButtonType() { return DKHomeScreenServices::shared().homeButtonType(); }

void DVYPlatformServices_Vorn::startConsumingLockButtonDoublePress(std::function<void()> action) {
    DVYLockButtonController::sharedInstance().startConsumingLockButtonDoublePressEventWithAction(std::move(action));
}

// The notification comes on the press's thread; the action runs on the main queue.
void DVYPlatformServices_Vorn::observeHomeButtonDoublePress(std::function<void()> action) {
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(doublePressObserver_);
    doublePressObserver_ = center.addObserver(DVYHomeButtonDoubleTapNofication, nullptr,
                                              [action](const vorn::Notification&) { vorn::DispatchQueue::main().async(action); });
    DVYHomeButtonController::sharedController().activateTapType(1);
}

void DVYPlatformServices_Vorn::endObservingHomeButtonDoublePress() {
    vorn::NotificationCenter::defaultCenter().removeObserver(doublePressObserver_);
}

void DVYPlatformServices_Vorn::observeHomeButtonLongPress(std::function<void()> action) {
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(longPressObserver_);
    longPressObserver_ = center.addObserver(DVYHomeButtonLongPressNofication, nullptr,
                                            [action](const vorn::Notification&) { vorn::DispatchQueue::main().async(action); });
    DVYHomeButtonController::sharedController().activateTapType(2);
}

bool DVYPlatformServices_Vorn::isInternalBuild() { return LYPlatformSupport::isInternalBuild(); }

void DVYPlatformServices_Vorn::fetchRecentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply) {
    if (!recentUsersOverride_) return DVYPlatformServices::fetchRecentUsers(std::move(reply));
    vorn::DispatchQueue::main().async([reply = std::move(reply), users = *recentUsersOverride_] { reply(users, std::nullopt); });
}

namespace {
DVYPlatformServices_Vorn::ImageServices& imageServices() {
    static DVYPlatformServices_Vorn::ImageServices services;
    return services;
}
}  // namespace

void DVYPlatformServices_Vorn::setImageServices(ImageServices services) { imageServices() = std::move(services); }

void DVYPlatformServices_Vorn::clearImageCaches() {
    DVYLog(DVYLogCategory::ImageFetching).notice("Clearing the image caches");
    if (imageServices().clearImageCaches) imageServices().clearImageCaches();
}

void DVYPlatformServices_Vorn::clearGroupAndGuestImageContact() {
    if (imageServices().clearGroupAndGuestImageContact) imageServices().clearGroupAndGuestImageContact();
}

void DVYPlatformServices_Vorn::fetchAllPhotosForUsers(const std::vector<std::shared_ptr<LYUser>>& users) {
    // Off the main thread: cancelling and queueing touch the fetch queue's lock only.
    if (auto fetch = imageServices().fetchAllPhotosForUsers)
        vorn::DispatchQueue::global().async([fetch, users] { fetch(users); });
}

void DVYPlatformServices_Vorn::assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users) {
    if (auto assign = imageServices().assignImagesRandomlyToUsers) assign(users);
}
