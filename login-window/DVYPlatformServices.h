// Everything the login window's start-up and its event handlers ask of the
// platform, in one place: the multi-user manager, the home-screen services,
// the scene, radios, hardware buttons, the idle timer and the usage counters.
// DVYPlatformServices_Vorn is the device's; tests pass a recording one, so
// the launch order can be checked step by step.
#pragma once

#include "Foundation/Error.h"
#include "Lobby/LYUser.h"
#include "Users/UMUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVYPlatformServices {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;
    virtual ~DVYPlatformServices() = default;

    virtual std::string currentLocaleIdentifier() = 0;
    virtual std::string preferredLocalization() = 0;

    // Multi-user manager.
    virtual void doorveyCheckIn(Completion completion) = 0;
    virtual vorn::Expected<vorn::UMUser> currentUser() = 0;
    virtual void commitChanges(const vorn::UMUser& user, Completion completion) = 0;
    virtual std::vector<vorn::UMUser> allUsers() = 0;
    virtual void deleteUser(const vorn::UMUser& user, Completion completion) = 0;
    virtual void switchToLoginUser(Completion completion) = 0;
    virtual void registerUserListUpdateObserver(std::function<void()> handler) = 0;
    // The login service's recent users (LYLoginController), answered on the main queue.
    virtual void fetchRecentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply);

    // Idle timer.
    virtual bool shouldSetupAttentionAwareIdleTimer() = 0;
    virtual void startAttentionAwareIdleTimer(std::function<void()> idleTimerFired) = 0;

    // The configuration-change notice of pupild; false when the registration failed.
    virtual bool registerConfigurationDidChange(std::function<void()> handler) = 0;

    // Home-screen host and scene.
    virtual bool switchToWallpaperVariant(std::int64_t variant) = 0;
    virtual void setApplicationBackgroundStyle(std::int64_t style) = 0;
    // False when the scene's settings are not the login window's kind.
    virtual bool updateSceneClientSettings(std::optional<std::int64_t> idleTimerMode, std::optional<std::int64_t> wallpaperMode,
                                           std::optional<std::optional<std::string>> statusBarUserName,
                                           std::optional<std::int64_t> rotationMode) = 0;
    virtual void setAllApplicationsProgress(bool on, std::int64_t maximum) = 0;

    // Radios.
    virtual void enableWiFi() = 0;
    virtual void setApplicationNetworkFlags(std::int64_t wifi, std::int64_t cellular) = 0;
    virtual void setUsesBackgroundNetwork() = 0;
    virtual void observeBluetoothPowerStatus() = 0;
    virtual void turnBluetoothOn() = 0;
    virtual void showWiFiPicker() = 0;

    virtual void clearPasteboard() = 0;

    // Usage counters.
    virtual void appDidLaunch() = 0;
    virtual void appWillTerminate() = 0;
    virtual void userDeletedForReason(std::int64_t reason) = 0;
    virtual void loginInitiatedByOrvelle() = 0;

    // Hardware buttons.
    virtual std::int64_t homeButtonType() = 0;
    virtual void startConsumingLockButtonDoublePress(std::function<void()> action) = 0;
    virtual void observeHomeButtonDoublePress(std::function<void()> action) = 0;
    virtual void endObservingHomeButtonDoublePress() = 0;
    virtual void observeHomeButtonLongPress(std::function<void()> action) = 0;

    virtual bool isInternalBuild() = 0;

    // What a wallpaper legibility change clears.
    virtual void clearImageCaches() = 0;
    virtual void clearGroupAndGuestImageContact() = 0;
    // Photos of a new roster's users (students, then instructors); earlier fetches not yet run are dropped.
    virtual void fetchAllPhotosForUsers(const std::vector<std::shared_ptr<LYUser>>& users) = 0;
    // Internal testing's random pictures in their place.
    virtual void assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users) = 0;
};
