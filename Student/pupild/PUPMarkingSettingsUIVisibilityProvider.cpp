#include "PUPMarkingSettingsUIVisibilityProvider.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& settingsLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Settings");
    return log;
}

}  // namespace

PUPMarkingSettingsUIVisibilityProvider::PUPMarkingSettingsUIVisibilityProvider(
    std::shared_ptr<OVKSettingsUIVisibilityProvider> baseProvider, std::shared_ptr<OVKMarker> marker)
    : baseProvider_(std::move(baseProvider)), marker_(std::move(marker)) {
    VORN_PARAMETER_ASSERT_NAMED(baseProvider_, "baseProvider");
    VORN_PARAMETER_ASSERT_NAMED(marker_, "marker");
    token_ = baseProvider_->settingsUIVisible().addObserver(this, vorn::ObservingOptions::Initial,
                                                            [this](const auto&) { updateVisibility(); });
}

PUPMarkingSettingsUIVisibilityProvider::~PUPMarkingSettingsUIVisibilityProvider() {
    baseProvider_->settingsUIVisible().removeObserver(token_);
}

void PUPMarkingSettingsUIVisibilityProvider::updateVisibility() {
    if (baseProvider_->settingsUIVisible().get()) createMarker();
    else deleteMarker();
}

void PUPMarkingSettingsUIVisibilityProvider::createMarker() {
    auto created = marker_->createWithError();
    if (!created) settingsLog().error("Failed to create Settings UI visibility marker: %{public}@", created.error().description());
    visible_.set(created.has_value());
}

void PUPMarkingSettingsUIVisibilityProvider::deleteMarker() {
    auto deleted = marker_->deleteWithError();
    if (!deleted) settingsLog().error("Failed to delete Settings UI visibility marker: %{public}@", deleted.error().description());
    visible_.set(!deleted.has_value());
}
