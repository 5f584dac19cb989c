#include "PUPTransactionTakingSettingsApp.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

PUPTransactionTakingSettingsApp::PUPTransactionTakingSettingsApp(std::shared_ptr<PUPSettingsAppStateProviding> baseProvider)
    : baseProvider_(std::move(baseProvider)) {
    VORN_PARAMETER_ASSERT_NAMED(baseProvider_, "baseProvider");
    token_ = baseProvider_->settingsAppActive().addObserver(this, vorn::ObservingOptions::None,
                                                            [this](const auto&) { updateSettingsAppActive(); });
    updateSettingsAppActive();
}

PUPTransactionTakingSettingsApp::~PUPTransactionTakingSettingsApp() { baseProvider_->settingsAppActive().removeObserver(token_); }

void PUPTransactionTakingSettingsApp::updateSettingsAppActive() {
    const bool active = baseProvider_->settingsAppActive().get();
    if (active == active_.get()) return;
    takeTransactionIfNeededWithSettingsAppActive(active);
    active_.set(active);
}

void PUPTransactionTakingSettingsApp::takeTransactionIfNeededWithSettingsAppActive(bool active) {
    static const vorn::Logger log("com.quorvin.orvelle", "Settings");
    if (active && !transaction_) {
        log.info("Beginning transaction because Settings app is active");
        transaction_ = std::make_unique<PUPObjectLifetimeKIPTransaction>();
    } else if (!active && transaction_) {
        log.info("Ending transaction because Settings app is no longer active");
        transaction_.reset();
    }
}
