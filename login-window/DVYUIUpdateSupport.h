// Puts the chosen screen stack on the login window's navigation controller
// and decides when that may happen: three sets of named reasons gate the
// window (view updates, user interaction, the Wi-Fi picker); a deferrable
// stack update asked for while view updates are frozen is replayed once when
// the last reason ends. As the navigation controller's delegate it picks the
// transition and reads each screen's hooks before it shows.
//
//   auto& gate = DVYUIUpdateSupport::sharedInstance();
//   gate.beginDisablingViewUpdatesForReason("Sign In");
//   gate.setViewControllerStackAnimated(true, true);     // postponed
//   gate.endDisablingViewUpdatesForReason("Sign In");    // applied now, animated
//
// Main thread only, except disable/reenableUserInteractionForReason, which
// may be called from any thread and move their work to the main queue.
#pragma once

#include "DVYNavigationHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

// The transition the navigation delegate picks for one change of screens.
struct DVYTransitionChoice {
    enum class Kind { FadeOutFadeIn, CrossFade } kind = Kind::CrossFade;
    std::int64_t wallpaperVariant = -1;
    std::int64_t backgroundStyle = 0;
    friend bool operator==(const DVYTransitionChoice&, const DVYTransitionChoice&) = default;
};

class DVYUIUpdateSupport {
public:
    static DVYUIUpdateSupport& sharedInstance();
    // Test support: the start values again (and no host).
    static void reset();
    static constexpr std::int64_t defaultBackgroundStyle() { return 6; }

    // What the gate acts on; set once at start-up.
    struct Environment {
        DVYNavigationHost* navigation = nullptr;
        std::function<bool()> isNewUserAbleToLogin;  // LYLoginSupport's answer
        // Sends the three scene values to the shell; false when the scene's
        // settings are not the login window's kind.
        std::function<bool(std::int64_t idleTimerMode, const std::optional<std::string>& statusBarUserName,
                           std::int64_t rotationMode)>
            updateSceneClientSettings;
    };
    void setEnvironment(Environment environment) { environment_ = std::move(environment); }
    DVYNavigationHost* navigationHost() const { return environment_.navigation; }

    void setViewControllerStackAnimated(bool animated, bool deferrable);
    bool presentUserLimitIsReachedAlertIfNeeded();

    void beginDisablingViewUpdatesForReason(const std::optional<std::string>& reason);
    void endDisablingViewUpdatesForReason(const std::optional<std::string>& reason);
    bool isViewUpdateDisabled() const { return !disableUIUpdatesReasons_.empty(); }
    bool uiUpdatePending() const { return uiUpdatePending_; }

    void disableUserInteractionForReason(const std::optional<std::string>& reason);
    void reenableUserInteractionForReason(const std::optional<std::string>& reason);
    bool isUserInteractionDisabled() const { return !disableUserInteractionReasons_.empty(); }

    void beginSuppressingWiFiPickerForReason(const std::optional<std::string>& reason);
    void endSuppressingWiFiPickerForReason(const std::optional<std::string>& reason);
    bool isWiFiPickerSuppressed() const { return !wifiPickerSuppressionReasons_.empty(); }

    // Navigation-controller delegate.
    DVYTransitionChoice animationControllerForOperation(const DVYScreen& from, const DVYScreen& to) const;
    void willShowViewController(const DVYScreen& screen, bool animated);

    const std::optional<std::string>& statusBarUserName() const { return statusBarUserName_; }
    bool isIdleTimerModeLocked() const { return isIdleTimerModeLocked_; }
    bool isRotationEnabled() const { return isRotationEnabled_; }

private:
    DVYUIUpdateSupport() = default;
    void setUp();

    std::optional<std::string> statusBarUserName_;
    bool isIdleTimerModeLocked_ = false;
    bool isRotationEnabled_ = true;
    std::set<std::string> disableUIUpdatesReasons_;
    bool uiUpdatePending_ = false;
    std::set<std::string> disableUserInteractionReasons_;
    std::set<std::string> wifiPickerSuppressionReasons_;
    Environment environment_;
};
