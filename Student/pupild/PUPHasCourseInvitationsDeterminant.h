// Whether course invitations are around: browses while the settings app is
// active (no app-state provider: never) and copies the browser's value.
#pragma once

#include "PUPCourseInvitationBrowsing.h"
#include "PUPSettingsAppStateProviding.h"

#include <memory>

class PUPHasCourseInvitationsDeterminant {
public:
    // The browser is required; the app-state provider may be none.
    PUPHasCourseInvitationsDeterminant(std::shared_ptr<PUPSettingsAppStateProviding> settingsAppStateProvider,
                                       std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser);
    ~PUPHasCourseInvitationsDeterminant();
    vorn::Observable<bool>& hasCourseInvitations() { return hasInvitations_; }
    void startOrStopBrowsingForInvitations();
    void updateHasInvitations();

private:
    std::shared_ptr<PUPSettingsAppStateProviding> appState_;
    std::shared_ptr<PUPCourseInvitationBrowsing> browser_;
    vorn::Observable<bool> hasInvitations_{false};
    vorn::ObservationToken appToken_, browserToken_;
};
