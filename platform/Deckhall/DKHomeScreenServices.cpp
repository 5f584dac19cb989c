#include "Deckhall/DKHomeScreenServices.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.deckhall", "Services");
    return logger;
}

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

DKLegibilitySettings DKLegibilitySettings::withStyle(std::int64_t style) {
    DKLegibilitySettings s;
    s.style = style == 2 ? 2 : 1;
    const double white = s.style == 2 ? 1.0 : 0.0;
    s.primaryWhite = white;
    s.secondaryWhite = white;
    return s;
}

DKHomeScreenServices& DKHomeScreenServices::shared() {
    static DKHomeScreenServices services(vorn::VornRoot::systemFolder() + "/Library/Deckhall/State.plist");
    return services;
}

DKHomeScreenServices::DKHomeScreenServices(std::string stateFile) : stateFile_(std::move(stateFile)) {}

vorn::Dictionary DKHomeScreenServices::state() const {
    auto value = vorn::readPropertyListFile(stateFile_);
    if (!value || !value->isDictionary()) return {};
    return *value->asDictionary();
}

vorn::Expected<void> DKHomeScreenServices::update(const std::function<void(vorn::Dictionary&)>& change) {
    std::lock_guard lock(stateMutex());
    vorn::Dictionary d = state();
    change(d);
    const std::string folder = std::filesystem::path(stateFile_).parent_path();
    if (auto made = vorn::createDirectory(folder, 0755); !made) return made;
    return vorn::writePropertyListFile(stateFile_, vorn::Value(std::move(d)));
}

bool DKHomeScreenServices::switchToWallpaperVariant(std::int64_t variant) {
    if ((variant != 0 && variant != 1) || state().boolValue("RefuseWallpaperSwitch")) return false;
    return update([variant](vorn::Dictionary& d) { d.set("WallpaperVariant", variant); }).has_value();
}

std::optional<DKLegibilitySettings> DKHomeScreenServices::wallpaperLegibilitySettings(std::int64_t variant) const {
    vorn::Dictionary d = state();
    const vorn::Dictionary* legibility = d.dictionary("Legibility");
    if (!legibility) return DKLegibilitySettings::withStyle(1);
    auto style = legibility->number(std::to_string(variant));
    if (!style) return DKLegibilitySettings::withStyle(1);
    return DKLegibilitySettings::withStyle(*style);
}

vorn::Expected<void> DKHomeScreenServices::setWallpaperLegibilityStyle(std::int64_t variant, std::int64_t style) {
    auto updated = update([&](vorn::Dictionary& d) {
        vorn::Dictionary legibility = d.dictionary("Legibility") ? *d.dictionary("Legibility") : vorn::Dictionary{};
        legibility.set(std::to_string(variant), style);
        d.set("Legibility", std::move(legibility));
    });
    if (!updated) return updated;
    if (auto e = vorn::SystemNotificationCenter::shared().post(DKWallpaperDidChangeNotificationName))
        log().error("Cannot announce the wallpaper change: %@", *e);
    return {};
}

vorn::Expected<void> DKHomeScreenServices::setAllApplicationsProgress(bool on, std::int64_t maximum) {
    return update([&](vorn::Dictionary& d) { d.set("AllApplicationsProgress", vorn::Dictionary{{"on", on}, {"maximum", maximum}}); });
}

vorn::Expected<void> DKHomeScreenServices::setNetworkFlags(const std::string& bundle, std::int64_t wifi, std::int64_t cellular) {
    return update([&](vorn::Dictionary& d) {
        vorn::Dictionary flags = d.dictionary("NetworkFlags") ? *d.dictionary("NetworkFlags") : vorn::Dictionary{};
        flags.set(bundle, vorn::Array{wifi, cellular});
        d.set("NetworkFlags", std::move(flags));
    });
}

vorn::Expected<void> DKHomeScreenServices::setApplicationBackgroundStyle(std::int64_t style) {
    return update([&](vorn::Dictionary& d) { d.set("BackgroundStyle", style); });
}

vorn::Expected<void> DKHomeScreenServices::updateSceneClientSettings(const vorn::Dictionary& changes) {
    return update([&](vorn::Dictionary& d) {
        vorn::Dictionary scene = d.dictionary("SceneSettings") ? *d.dictionary("SceneSettings") : vorn::Dictionary{};
        for (const auto& [key, value] : changes) {
            if (value.isNull()) scene.erase(key);
            else scene.set(key, value);
        }
        d.set("SceneSettings", std::move(scene));
    });
}

vorn::Dictionary DKHomeScreenServices::sceneClientSettings() const {
    vorn::Dictionary d = state();
    return d.dictionary("SceneSettings") ? *d.dictionary("SceneSettings") : vorn::Dictionary{};
}

namespace {
std::atomic<std::int64_t> gHomeButtonTypeOverride{-1};
}

void DKHomeScreenServices::setHomeButtonTypeOverride(std::optional<std::int64_t> type) { gHomeButtonTypeOverride = type.value_or(-1); }

std::int64_t DKHomeScreenServices::homeButtonType() const {
    if (const std::int64_t type = gHomeButtonTypeOverride.load(); type >= 0) return type;
    return state().number("HomeButtonType").value_or(1);
}

vorn::Expected<void> DKHomeScreenServices::setPasteboardStrings(const vorn::Array& strings) {
    return update([&](vorn::Dictionary& d) { d.set("Pasteboard", strings); });
}
