#include "PUPIdleCheckingSettingsApp.h"

#include "Log/Log.h"

PUPIdleCheckingSettingsApp::PUPIdleCheckingSettingsApp(std::shared_ptr<PUPSettingsAppStateProviding> baseProvider,
                                                       std::shared_ptr<PUPIdleStateProviding> idleStateProvider)
    : baseProvider_(std::move(baseProvider)), idleStateProvider_(std::move(idleStateProvider)) {
    auto update = [this](const auto&) { updateSettingsAppActive(); };
    if (baseProvider_) baseToken_ = baseProvider_->settingsAppActive().addObserver(this, vorn::ObservingOptions::None, update);
    if (idleStateProvider_) idleToken_ = idleStateProvider_->idle().addObserver(this, vorn::ObservingOptions::None, update);
    updateSettingsAppActive();
}

PUPIdleCheckingSettingsApp::~PUPIdleCheckingSettingsApp() {
    if (baseProvider_) baseProvider_->settingsAppActive().removeObserver(baseToken_);
    if (idleStateProvider_) idleStateProvider_->idle().removeObserver(idleToken_);
}

bool PUPIdleCheckingSettingsApp::nextSettingsAppActiveWithReasonOut(std::optional<std::string>& reason) const {
    if (!baseProvider_ || !baseProvider_->settingsAppActive().get()) return false;
    if (idleStateProvider_ && idleStateProvider_->idle().get()) {
        reason = "Overriding settingsAppActive to NO because device is idle";
        return false;
    }
    return true;
}

void PUPIdleCheckingSettingsApp::updateSettingsAppActive() {
    std::optional<std::string> reason;
    const bool next = nextSettingsAppActiveWithReasonOut(reason);
    if (next == active_.get()) return;
    static const vorn::Logger log("com.quorvin.orvelle", "Settings");
    if (reason) log.info("%{public}@", *reason);
    active_.set(next);
}
