#include "DVYLegibilityObserver.h"

#include "DVYLog.h"
#include "Foundation/NotificationCenter.h"

DVYLegibilityObserver& DVYLegibilityObserver::sharedInstance() {
    static DVYLegibilityObserver* instance = [] {
        auto* observer = new DVYLegibilityObserver();  // lives for the process
        auto token = vorn::SystemNotificationCenter::shared().registerObserver(
            DKWallpaperDidChangeNotificationName, nullptr, [observer](const vorn::SystemNotification&) { observer->wallpaperDidChange(); });
        if (token) observer->mWallpaperObserver = *token;
        else DVYLog().error("Cannot observe wallpaper changes: %@", token.error());
        return observer;
    }();
    return *instance;
}

DVYLegibilityObserver::DVYLegibilityObserver(std::function<std::optional<DKLegibilitySettings>(std::int64_t)> settingsForVariant)
    : settingsForVariant_(settingsForVariant ? std::move(settingsForVariant) : [](std::int64_t variant) {
          return DKHomeScreenServices::shared().wallpaperLegibilitySettings(variant);
      }) {
    refresh();
}

DVYLegibilityObserver::~DVYLegibilityObserver() {
    if (mWallpaperObserver != vorn::SystemNotificationCenter::kInvalidToken)
        (void)vorn::SystemNotificationCenter::shared().cancel(mWallpaperObserver);
}

void DVYLegibilityObserver::refresh() {
    mLockScreenWallpaperLegibilitySettings = settingsForVariant_(0);
    mHomeScreenWallpaperLegibilitySettings = settingsForVariant_(1);
}

std::optional<DKLegibilitySettings> DVYLegibilityObserver::lockScreenWallpaperLegibilitySettings() {
    if (!mLockScreenWallpaperLegibilitySettings) refresh();
    return mLockScreenWallpaperLegibilitySettings;
}

std::optional<DKLegibilitySettings> DVYLegibilityObserver::homeScreenWallpaperLegibilitySettings() {
    if (!mHomeScreenWallpaperLegibilitySettings) refresh();
    return mHomeScreenWallpaperLegibilitySettings;
}

void DVYLegibilityObserver::wallpaperDidChange() {
    refresh();
    vorn::NotificationCenter::defaultCenter().post(DVYLegibilitySettingsDidChangeNotification, this);
}
