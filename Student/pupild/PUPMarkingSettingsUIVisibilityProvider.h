// Keeps a marker in step with a base visibility provider: visible means the
// marker exists (a failed create reports not visible, a failed delete still
// visible). Nothing in the daemon's chain uses it yet.
#pragma once

#include "OrvelleKit/OVKMarker.h"
#include "OrvelleKit/OVKSettingsUIVisibilityProvider.h"

#include <memory>

class PUPMarkingSettingsUIVisibilityProvider : public OVKSettingsUIVisibilityProvider {
public:
    // Both are required.
    PUPMarkingSettingsUIVisibilityProvider(std::shared_ptr<OVKSettingsUIVisibilityProvider> baseProvider,
                                           std::shared_ptr<OVKMarker> marker);
    ~PUPMarkingSettingsUIVisibilityProvider() override;
    vorn::Observable<bool>& settingsUIVisible() override { return visible_; }
    void updateVisibility();
    void createMarker();
    void deleteMarker();

private:
    std::shared_ptr<OVKSettingsUIVisibilityProvider> baseProvider_;
    std::shared_ptr<OVKMarker> marker_;
    vorn::Observable<bool> visible_{false};
    vorn::ObservationToken token_;
};
