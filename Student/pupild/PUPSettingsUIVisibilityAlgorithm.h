// The settings-pane rule: visible when the device has an enrolled (visible)
// course or course invitations are around. Follows both determinants.
#pragma once

#include "PUPSettingsUIVisibilityDeterminants.h"

#include "OrvelleKit/OVKSettingsUIVisibilityProvider.h"

#include <memory>
#include <string>
#include <vector>

class PUPSettingsUIVisibilityAlgorithm : public OVKSettingsUIVisibilityProvider {
public:
    // The determinants are required.
    explicit PUPSettingsUIVisibilityAlgorithm(std::shared_ptr<PUPSettingsUIVisibilityDeterminants> determinants);
    ~PUPSettingsUIVisibilityAlgorithm() override;
    vorn::Observable<bool>& settingsUIVisible() override { return visible_; }
    void updateVisibility();
    static std::vector<std::string> observedKeyPaths() { return {"hasEnrolledCourses", "hasCourseInvitations"}; }
    void startObservingDeterminants();
    void stopObservingDeterminants();

private:
    std::shared_ptr<PUPSettingsUIVisibilityDeterminants> determinants_;
    vorn::Observable<bool> visible_{false};
    vorn::ObservationToken enrolledToken_, invitationsToken_;
};
