// A settings-app state that reads inactive while the device is idle, whatever
// the base says. Nothing in the daemon's chain uses it yet.
#pragma once

#include "PUPIdleStateProviding.h"
#include "PUPSettingsAppStateProviding.h"

#include <memory>
#include <optional>
#include <string>

class PUPIdleCheckingSettingsApp : public PUPSettingsAppStateProviding {
public:
    PUPIdleCheckingSettingsApp(std::shared_ptr<PUPSettingsAppStateProviding> baseProvider,
                               std::shared_ptr<PUPIdleStateProviding> idleStateProvider);
    ~PUPIdleCheckingSettingsApp() override;
    vorn::Observable<bool>& settingsAppActive() override { return active_; }
    const std::shared_ptr<PUPSettingsAppStateProviding>& baseProvider() const { return baseProvider_; }
    const std::shared_ptr<PUPIdleStateProviding>& idleStateProvider() const { return idleStateProvider_; }
    void updateSettingsAppActive();
    bool nextSettingsAppActiveWithReasonOut(std::optional<std::string>& reason) const;

private:
    std::shared_ptr<PUPSettingsAppStateProviding> baseProvider_;
    std::shared_ptr<PUPIdleStateProviding> idleStateProvider_;
    vorn::Observable<bool> active_{false};
    vorn::ObservationToken baseToken_, idleToken_;
};
