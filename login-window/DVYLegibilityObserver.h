// Keeps the legibility settings of the lock-screen wallpaper (variant 0) and
// the home-screen wallpaper (variant 1), and tells the window when the
// wallpaper changes: after both values are refreshed it posts
// "DVYLegibilitySettingsDidChangeNotification" (object: the observer) on the
// in-process default center.
//
//   auto settings = DVYLegibilityObserver::sharedInstance().lockScreenWallpaperLegibilitySettings();
//
// The wallpaper-change notice of the home-screen services is delivered on
// the main queue. Main thread only.
#pragma once

#include "Deckhall/DKHomeScreenServices.h"
#include "KIP/SystemNotificationCenter.h"

#include <functional>
#include <optional>

inline constexpr const char* DVYLegibilitySettingsDidChangeNotification = "DVYLegibilitySettingsDidChangeNotification";

class DVYLegibilityObserver {
public:
    static DVYLegibilityObserver& sharedInstance();
    // Reads the settings through `settingsForVariant` (the home-screen services by default).
    explicit DVYLegibilityObserver(std::function<std::optional<DKLegibilitySettings>(std::int64_t)> settingsForVariant = {});
    ~DVYLegibilityObserver();
    DVYLegibilityObserver(const DVYLegibilityObserver&) = delete;
    DVYLegibilityObserver& operator=(const DVYLegibilityObserver&) = delete;

    std::optional<DKLegibilitySettings> lockScreenWallpaperLegibilitySettings();
    std::optional<DKLegibilitySettings> homeScreenWallpaperLegibilitySettings();

    // What a wallpaper-change notice does (also called by its handler).
    void wallpaperDidChange();

private:
    void refresh();
    std::function<std::optional<DKLegibilitySettings>(std::int64_t)> settingsForVariant_;
    vorn::SystemNotificationCenter::Token mWallpaperObserver = vorn::SystemNotificationCenter::kInvalidToken;
    std::optional<DKLegibilitySettings> mLockScreenWallpaperLegibilitySettings;
    std::optional<DKLegibilitySettings> mHomeScreenWallpaperLegibilitySettings;
};
