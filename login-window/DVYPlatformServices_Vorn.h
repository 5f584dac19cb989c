// The login window's platform on Vorn: the multi-user manager process, the
// home-screen services, system-wide notifications and the shared profile
// connection, the idle timer, the hardware buttons, Wi-Fi and Bluetooth.
#pragma once

#include "DVYPlatformServices.h"
#include "Foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>

class DVYPlatformServices_Vorn final : public DVYPlatformServices {
public:
    std::string currentLocaleIdentifier() override;
    std::string preferredLocalization() override;
    void doorveyCheckIn(Completion completion) override;
    vorn::Expected<vorn::UMUser> currentUser() override;
    void commitChanges(const vorn::UMUser& user, Completion completion) override;
    std::vector<vorn::UMUser> allUsers() override;
    void deleteUser(const vorn::UMUser& user, Completion completion) override;
    void switchToLoginUser(Completion completion) override;
    void registerUserListUpdateObserver(std::function<void()> handler) override;
    bool shouldSetupAttentionAwareIdleTimer() override;
    void startAttentionAwareIdleTimer(std::function<void()> idleTimerFired) override;
    bool registerConfigurationDidChange(std::function<void()> handler) override;
    bool switchToWallpaperVariant(std::int64_t variant) override;
    void setApplicationBackgroundStyle(std::int64_t style) override;
    bool updateSceneClientSettings(std::optional<std::int64_t> idleTimerMode, std::optional<std::int64_t> wallpaperMode,
                                   std::optional<std::optional<std::string>> statusBarUserName,
                                   std::optional<std::int64_t> rotationMode) override;
    void setAllApplicationsProgress(bool on, std::int64_t maximum) override;
    void enableWiFi() override;
    void setApplicationNetworkFlags(std::int64_t wifi, std::int64_t cellular) override;
    void setUsesBackgroundNetwork() override;
    void observeBluetoothPowerStatus() override;
    void turnBluetoothOn() override;
    void showWiFiPicker() override;
    void clearPasteboard() override;
    void appDidLaunch() override;
    void appWillTerminate() override;
    void userDeletedForReason(std::int64_t reason) override;
    void loginInitiatedByOrvelle() override;
    std::int64_t homeButtonType() override;
    void startConsumingLockButtonDoublePress(std::function<void()> action) override;
    void observeHomeButtonDoublePress(std::function<void()> action) override;
    void endObservingHomeButtonDoublePress() override;
    void observeHomeButtonLongPress(std::function<void()> action) override;
    bool isInternalBuild() override;
    void fetchRecentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply) override;
    // The test mode's recent users in place of the login service's; none: the service's.
    void setRecentUsersOverride(std::optional<LYUserArray> users) { recentUsersOverride_ = std::move(users); }
    void clearImageCaches() override;
    void clearGroupAndGuestImageContact() override;
    void fetchAllPhotosForUsers(const std::vector<std::shared_ptr<LYUser>>& users) override;
    void assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users) override;

    // The window's image and contact caches (they draw, so they live with the screens).
    struct ImageServices {
        std::function<void()> clearImageCaches, clearGroupAndGuestImageContact;
        std::function<void(const std::vector<std::shared_ptr<LYUser>>&)> fetchAllPhotosForUsers, assignImagesRandomlyToUsers;
    };
    static void setImageServices(ImageServices services);

    ~DVYPlatformServices_Vorn() override;

private:
    class IdleTimerDelegate;
    std::shared_ptr<IdleTimerDelegate> idleTimerDelegate_;
    vorn::NotificationCenter::ObserverToken doublePressObserver_, longPressObserver_, bluetoothObserver_;
    std::optional<LYUserArray> recentUsersOverride_;
};
