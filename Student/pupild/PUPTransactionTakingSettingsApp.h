// A settings-app state that keeps the daemon alive (one KIP transaction) while
// the base says the app is active. Nothing in the daemon's chain uses it yet.
#pragma once

#include "PUPObjectLifetimeKIPTransaction.h"
#include "PUPSettingsAppStateProviding.h"

#include <memory>

class PUPTransactionTakingSettingsApp : public PUPSettingsAppStateProviding {
public:
    // The base is required.
    explicit PUPTransactionTakingSettingsApp(std::shared_ptr<PUPSettingsAppStateProviding> baseProvider);
    ~PUPTransactionTakingSettingsApp() override;
    vorn::Observable<bool>& settingsAppActive() override { return active_; }
    void updateSettingsAppActive();
    void takeTransactionIfNeededWithSettingsAppActive(bool active);
    bool holdsTransaction() const { return transaction_ != nullptr; }

private:
    std::shared_ptr<PUPSettingsAppStateProviding> baseProvider_;
    std::unique_ptr<PUPObjectLifetimeKIPTransaction> transaction_;
    vorn::Observable<bool> active_{false};
    vorn::ObservationToken token_;
};
