// What the settings-pane visibility chain is built from; the app-state provider
// and the marker may be none.
#pragma once

#include "PUPCourseInvitationBrowsing.h"
#include "PUPHasEnrolledCoursesProviding.h"
#include "PUPSettingsAppStateProviding.h"

#include "OrvelleKit/OVKMarker.h"

#include <memory>

class PUPSettingsUIDependencies {
public:
    virtual ~PUPSettingsUIDependencies() = default;
    virtual std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser() = 0;
    virtual std::shared_ptr<PUPHasEnrolledCoursesProviding> hasEnrolledCoursesProvider() = 0;
    virtual std::shared_ptr<PUPSettingsAppStateProviding> settingsAppStateProvider() = 0;
    virtual std::shared_ptr<OVKMarker> visibilityMarker() = 0;
};
