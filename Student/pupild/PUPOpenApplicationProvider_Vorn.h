// The applications on screen, from the scene services' display layout: all
// open ones (primary, secondary, floating, picture-in-picture, each once) as
// its own value, and the primary and secondary through two companion
// providers. While the login window's user is current only
// "com.quorvin.Doorvey" is open; while the lock screen is part of the layout
// nothing changes.
//
//   auto apps = std::make_shared<PUPOpenApplicationProvider_Vorn>();
//   apps->beginUpdating();
//   apps->value();                        // ["com.quorvin.notes", "com.quorvin.mobileharnel"]
//   apps->primaryAppProvider()->value();  // "com.quorvin.notes"
//
// Main thread; the layout monitor's and the transition callbacks hop there.
#pragma once

#include "PUPDevicePropertyProvider.h"
#include "PUPPrimaryApplicationProvider_Vorn.h"
#include "PUPSecondaryApplicationProvider_Vorn.h"

#include "DeviceServices/DSDisplayLayoutMonitor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kPUPLoginWindowBundleIdentifier = "com.quorvin.Doorvey";
inline constexpr const char* kPUPHomeScreenBundleIdentifier = "com.quorvin.deckhall";

class PUPOpenApplicationProvider_Vorn : public PUPDevicePropertyProvider {
public:
    enum LayoutRole : std::uint64_t { Primary = 1, Secondary = 2, PictureInPicture = 5, Floating = 7 };

    // isLoginWindowUserCurrent: none asks the platform's multi-user manager.
    explicit PUPOpenApplicationProvider_Vorn(std::function<bool()> isLoginWindowUserCurrent = {});
    ~PUPOpenApplicationProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;

    const std::shared_ptr<PUPDevicePropertyProvider>& primaryAppProvider() const { return primaryAppProvider_; }
    const std::shared_ptr<PUPDevicePropertyProvider>& secondaryAppProvider() const { return secondaryAppProvider_; }
    const std::vector<std::string>& allOpenBundleIDs() const { return allOpenBundleIDs_; }

    void frontmostApplicationDidChange();
    void displayLayoutDidChange(const vorn::DSDisplayLayout& layout);
    void updateApps();
    // The same computation over a given layout (the monitor's current one in updateApps).
    void updateAppsWithLayout(const vorn::DSDisplayLayout& layout);
    void updateProperties(std::optional<std::string> primary, std::optional<std::string> secondary,
                          std::optional<std::string> pip, std::optional<std::string> floating);

    static std::optional<vorn::DSDisplayLayoutElement> layoutElementForRole(const vorn::DSDisplayLayout& layout, std::uint64_t role);
    static std::optional<std::string> bundleIdentifierFromLayoutElement(const std::optional<vorn::DSDisplayLayoutElement>& element);
    static std::optional<std::string> webClipBundleIdentifierFromIdentifier(const std::string& identifier);
    static bool isLockedWithLayout(const vorn::DSDisplayLayout& layout);

private:
    bool observing_ = false;
    std::unique_ptr<vorn::DSDisplayLayoutMonitor> layoutMonitor_;
    std::shared_ptr<PUPDevicePropertyProvider> primaryAppProvider_ = std::make_shared<PUPPrimaryApplicationProvider_Vorn>();
    std::shared_ptr<PUPDevicePropertyProvider> secondaryAppProvider_ = std::make_shared<PUPSecondaryApplicationProvider_Vorn>();
    std::vector<std::string> allOpenBundleIDs_;
    std::function<bool()> isLoginWindowUserCurrent_;
    std::int32_t transitionToken_ = -1;
};
