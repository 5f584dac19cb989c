#include "DVYUIUpdateSupport.h"

#include "DVYResetableSingleton_Test.h"
#include "DVYLog.h"
#include "DVYSetupController.h"
#include "Foundation/DispatchQueue.h"

namespace {

const vorn::Logger& ui() { return DVYLog(DVYLogCategory::UIBehavior); }
const vorn::Logger& wifi() { return DVYLog(DVYLogCategory::WiFiUIBehavior); }

vorn::Value reasonsValue(const std::set<std::string>& reasons) {
    vorn::Array out;
    for (const auto& r : reasons) out.emplace_back(r);
    return vorn::Value(std::move(out));
}

constexpr const char* kViewControllerReason = "View Controller";
constexpr const char* kWiFiViewControllerReason = "View controller";

}  // namespace

DVYUIUpdateSupport& DVYUIUpdateSupport::sharedInstance() {
    static DVYUIUpdateSupport* instance = new DVYUIUpdateSupport();  // lives for the process
    return *instance;
}

void DVYUIUpdateSupport::reset() { sharedInstance().setUp(); }

namespace {
const bool kResetRegistered = DVYResetableSingleton_Test::registerClass("DVYUIUpdateSupport", [] { DVYUIUpdateSupport::reset(); });
}  // namespace

void DVYUIUpdateSupport::setUp() {
    statusBarUserName_.reset();
    isIdleTimerModeLocked_ = false;
    isRotationEnabled_ = true;
    disableUIUpdatesReasons_.clear();
    uiUpdatePending_ = false;
    disableUserInteractionReasons_.clear();
    wifiPickerSuppressionReasons_.clear();
    environment_ = {};
}

void DVYUIUpdateSupport::setViewControllerStackAnimated(bool animated, bool deferrable) {
    ui().notice("Calling set view controller...");
    if (deferrable && isViewUpdateDisabled()) {
        ui().notice("Deferring UI update for reasons: %@", reasonsValue(disableUIUpdatesReasons_));
        uiUpdatePending_ = true;
        return;
    }
    uiUpdatePending_ = false;
    auto& setup = DVYSetupController::sharedController();
    // Reading the stack and the alert consumes nothing; what was shown is consumed once applied.
    if (environment_.navigation) {
        DVYScreenStack stack = setup.viewControllerStack();
        environment_.navigation->setViewControllers(stack, animated);
        setup.didApplyViewControllerStack(stack);
    }
    if (auto alert = setup.alertForPossibleLogoutError()) {
        ui().notice("Presenting an alert for logout error");
        if (environment_.navigation) {
            environment_.navigation->presentAlert(alert->title, alert->message, true);
            setup.didPresentLogoutErrorAlert();
        }
    }
}

bool DVYUIUpdateSupport::presentUserLimitIsReachedAlertIfNeeded() {
    if (!environment_.isNewUserAbleToLogin || environment_.isNewUserAbleToLogin()) return false;
    DVYAlert alert = DVYSetupController::sharedController().alertForUserLimitReached();
    ui().notice("Presenting an alert for user limit reached");
    if (environment_.navigation) environment_.navigation->presentAlert(alert.title, alert.message, true);
    return true;
}

void DVYUIUpdateSupport::beginDisablingViewUpdatesForReason(const std::optional<std::string>& reason) {
    if (!reason) return;
    disableUIUpdatesReasons_.insert(*reason);
    ui().notice("View updates disabled for reasons: %@", reasonsValue(disableUIUpdatesReasons_));
}

void DVYUIUpdateSupport::endDisablingViewUpdatesForReason(const std::optional<std::string>& reason) {
    if (!reason || !disableUIUpdatesReasons_.contains(*reason)) return;
    ui().notice("Removing reason to disable view updates: %@", *reason);
    disableUIUpdatesReasons_.erase(*reason);
    if (!disableUIUpdatesReasons_.empty()) {
        ui().notice("View updates still disabled for reasons: %@", reasonsValue(disableUIUpdatesReasons_));
    } else if (uiUpdatePending_) {
        ui().notice("Performing deferred UI update");
        uiUpdatePending_ = false;
        setViewControllerStackAnimated(true, true);
    }
}

void DVYUIUpdateSupport::disableUserInteractionForReason(const std::optional<std::string>& reason) {
    vorn::DispatchQueue::main().async([this, reason] {
        if (!reason) return;
        if (disableUserInteractionReasons_.empty() && environment_.navigation)
            environment_.navigation->setWindowUserInteractionEnabled(false);
        disableUserInteractionReasons_.insert(*reason);
        ui().notice("User interaction disabled for reasons: %@", reasonsValue(disableUserInteractionReasons_));
    });
}

void DVYUIUpdateSupport::reenableUserInteractionForReason(const std::optional<std::string>& reason) {
    vorn::DispatchQueue::main().async([this, reason] {
        if (!reason || !disableUserInteractionReasons_.contains(*reason)) return;
        ui().notice("Removing reason to disable user interaction: %@", *reason);
        disableUserInteractionReasons_.erase(*reason);
        if (disableUserInteractionReasons_.empty()) {
            ui().notice("Enabling user interaction");
            if (environment_.navigation) environment_.navigation->setWindowUserInteractionEnabled(true);
        } else {
            ui().notice("User interaction still disabled for reasons: %@", reasonsValue(disableUserInteractionReasons_));
        }
    });
}

void DVYUIUpdateSupport::beginSuppressingWiFiPickerForReason(const std::optional<std::string>& reason) {
    if (!reason) return;
    wifiPickerSuppressionReasons_.insert(*reason);
    wifi().debug("WiFi picker suppressed for reasons: %@", reasonsValue(wifiPickerSuppressionReasons_));
}

void DVYUIUpdateSupport::endSuppressingWiFiPickerForReason(const std::optional<std::string>& reason) {
    if (!reason || !wifiPickerSuppressionReasons_.contains(*reason)) return;
    wifi().debug("Removing reason to suppress WiFi picker: %@", *reason);
    wifiPickerSuppressionReasons_.erase(*reason);
    if (!wifiPickerSuppressionReasons_.empty())
        wifi().debug("WiFi picker still suppressed for reasons: %@", reasonsValue(wifiPickerSuppressionReasons_));
}

DVYTransitionChoice DVYUIUpdateSupport::animationControllerForOperation(const DVYScreen& from, const DVYScreen& to) const {
    if (to && to->isGettingReadyViewController())
        return {DVYTransitionChoice::Kind::FadeOutFadeIn, 1, defaultBackgroundStyle()};
    if (from && from->isGettingReadyViewController())
        return {DVYTransitionChoice::Kind::FadeOutFadeIn, 0, defaultBackgroundStyle()};
    return {};
}

void DVYUIUpdateSupport::willShowViewController(const DVYScreen& screen, bool) {
    if (!screen) return;
    std::optional<std::string> name;
    if (auto user = screen->userForStatusBarDisplay()) name = user->displayName();
    const bool locked = screen->shouldSetIdleTimerAsIfLocked().value_or(false);
    const bool rotate = screen->platformShouldAutorotate().value_or(true);

    if (auto allow = screen->shouldAllowUIUpdate()) {
        ui().notice("shouldAllowUIUpdate: %@", *allow ? "YES" : "NO");
        if (*allow) endDisablingViewUpdatesForReason(kViewControllerReason);
        else beginDisablingViewUpdatesForReason(kViewControllerReason);
    } else {
        endDisablingViewUpdatesForReason(kViewControllerReason);
    }
    if (screen->suppressesWiFiPicker().value_or(false)) beginSuppressingWiFiPickerForReason(kWiFiViewControllerReason);
    else endSuppressingWiFiPickerForReason(kWiFiViewControllerReason);

    if (name != statusBarUserName_ || locked != isIdleTimerModeLocked_ || rotate != isRotationEnabled_) {
        statusBarUserName_ = name;
        isIdleTimerModeLocked_ = locked;
        isRotationEnabled_ = rotate;
        const bool known = environment_.updateSceneClientSettings &&
                           environment_.updateSceneClientSettings(locked ? 1 : 0, statusBarUserName_, rotate ? 0 : 1);
        if (known) {
            ui().notice("Setting idle timer mode: %@", locked ? "Locked" : "Unlocked");
            ui().debug("Setting status bar user: %{private}@", statusBarUserName_.value_or(""));
            ui().notice("Setting rotation allowed: %@", rotate ? "YES" : "NO");
        } else {
            ui().notice("Unexpected scene settings class: %@", "none");
        }
    }
    auto& setup = DVYSetupController::sharedController();
    if (screen->adoptsRecentUsersViewing()) {
        ui().notice("Flag the recent user view controller if needed...");
        setup.addRecentUsersViewController(screen);
    }
    if (environment_.navigation && environment_.navigation->lastOperationWasPop())
        if (auto gone = environment_.navigation->disappearingViewController(); gone && gone->adoptsRecentUsersViewing()) {
            ui().notice("Unflag the recent user view controller if needed...");
            setup.removeRecentUsersViewController(gone);
        }
}
