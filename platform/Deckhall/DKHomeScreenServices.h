// The home-screen host's services, simulated: wallpaper variants and their
// legibility, the all-applications progress indication, application network
// flags, the application background style, the scene client settings the
// shell reads, the home-button type (a device capability), the general
// pasteboard. State lives in <root>/system/Library/Deckhall/State.plist, so
// deckhallctl and tests can read and set it from outside.
//
//   auto& services = DKHomeScreenServices::shared();
//   if (!services.switchToWallpaperVariant(0)) log.error("Unable to switch ...");
//   auto legibility = services.wallpaperLegibilitySettings(1);   // style 1 or 2, colours
//   services.updateSceneClientSettings({{"idleTimerMode", 0}});
//
// A legibility change posts DKWallpaperDidChangeNotificationName system-wide
// (and in-process on the default center). Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* DKWallpaperDidChangeNotificationName = "com.quorvin.deckhall.wallpaperdidchange";

// Legibility of a wallpaper: style 1 (dark text on a light wallpaper) or 2
// (light text on a dark one), with the text colours that go with it, as
// white levels and alpha.
struct DKLegibilitySettings {
    std::int64_t style = 1;
    double primaryWhite = 0.0, primaryAlpha = 1.0;
    double secondaryWhite = 0.0, secondaryAlpha = 0.6;
    static DKLegibilitySettings withStyle(std::int64_t style);
    friend bool operator==(const DKLegibilitySettings&, const DKLegibilitySettings&) = default;
};

class DKHomeScreenServices {
public:
    static DKHomeScreenServices& shared();  // the root's state file
    explicit DKHomeScreenServices(std::string stateFile);

    // 0 the lock-screen wallpaper, 1 the home-screen one; false when refused
    // (the state's "RefuseWallpaperSwitch", or a variant other than 0 and 1).
    bool switchToWallpaperVariant(std::int64_t variant);
    std::optional<DKLegibilitySettings> wallpaperLegibilitySettings(std::int64_t variant) const;
    vorn::Expected<void> setWallpaperLegibilityStyle(std::int64_t variant, std::int64_t style);

    vorn::Expected<void> setAllApplicationsProgress(bool on, std::int64_t maximum);
    vorn::Expected<void> setNetworkFlags(const std::string& bundleIdentifier, std::int64_t wifi, std::int64_t cellular);
    vorn::Expected<void> setApplicationBackgroundStyle(std::int64_t style);
    // The three values the shell takes from the login window's scene:
    // "idleTimerMode", "wallpaperMode", "statusBarUserName", "rotationMode".
    vorn::Expected<void> updateSceneClientSettings(const vorn::Dictionary& changes);
    vorn::Dictionary sceneClientSettings() const;
    std::int64_t homeButtonType() const;  // the device capability; 2: no home button
    // A process-wide answer in place of the state's (a test mode's hardware without a home button); none: the state's.
    static void setHomeButtonTypeOverride(std::optional<std::int64_t> type);
    vorn::Expected<void> setPasteboardStrings(const vorn::Array& strings);

    vorn::Dictionary state() const;
    vorn::Expected<void> update(const std::function<void(vorn::Dictionary&)>& change);

private:
    std::string stateFile_;
};
