// The determinants of the settings-pane rule, taken from the dependencies: the
// enrolled-courses provider and an invitations determinant on the app state and
// the invitation browser.
#pragma once

#include "PUPHasCourseInvitationsDeterminant.h"
#include "PUPSettingsUIDependencies.h"
#include "PUPSettingsUIVisibilityDeterminants.h"

#include <memory>

class PUPConcreteSettingsUIVisibilityDeterminants : public PUPSettingsUIVisibilityDeterminants {
public:
    // The dependencies are required.
    explicit PUPConcreteSettingsUIVisibilityDeterminants(const std::shared_ptr<PUPSettingsUIDependencies>& dependencies);
    ~PUPConcreteSettingsUIVisibilityDeterminants() override;
    vorn::Observable<bool>& hasEnrolledCourses() override { return hasEnrolledCourses_; }
    vorn::Observable<bool>& hasCourseInvitations() override { return hasCourseInvitations_; }
    void updateValues();
    void updateHasEnrolledCourses();
    void updateHasCourseInvitations();

private:
    std::shared_ptr<PUPHasEnrolledCoursesProviding> enrolledCoursesProvider_;
    std::unique_ptr<PUPHasCourseInvitationsDeterminant> invitationsDeterminant_;
    vorn::Observable<bool> hasEnrolledCourses_{false};
    vorn::Observable<bool> hasCourseInvitations_{false};
    vorn::ObservationToken enrolledToken_, invitationsToken_;
};
