#include "PUPConcreteSettingsUIVisibilityDeterminants.h"

#include "Foundation/Assert.h"

PUPConcreteSettingsUIVisibilityDeterminants::PUPConcreteSettingsUIVisibilityDeterminants(
    const std::shared_ptr<PUPSettingsUIDependencies>& dependencies) {
    VORN_PARAMETER_ASSERT_NAMED(dependencies, "deps");
    enrolledCoursesProvider_ = dependencies->hasEnrolledCoursesProvider();
    VORN_PARAMETER_ASSERT_NAMED(enrolledCoursesProvider_, "deps.hasEnrolledCoursesProvider");
    enrolledToken_ = enrolledCoursesProvider_->hasEnrolledCourses().addObserver(
        this, vorn::ObservingOptions::None, [this](const auto&) { updateHasEnrolledCourses(); });
    invitationsDeterminant_ = std::make_unique<PUPHasCourseInvitationsDeterminant>(dependencies->settingsAppStateProvider(),
                                                                                   dependencies->courseInvitationBrowser());
    invitationsToken_ = invitationsDeterminant_->hasCourseInvitations().addObserver(
        this, vorn::ObservingOptions::None, [this](const auto&) { updateHasCourseInvitations(); });
    updateValues();
}

PUPConcreteSettingsUIVisibilityDeterminants::~PUPConcreteSettingsUIVisibilityDeterminants() {
    enrolledCoursesProvider_->hasEnrolledCourses().removeObserver(enrolledToken_);
    invitationsDeterminant_->hasCourseInvitations().removeObserver(invitationsToken_);
}

void PUPConcreteSettingsUIVisibilityDeterminants::updateValues() {
    updateHasEnrolledCourses();
    updateHasCourseInvitations();
}

void PUPConcreteSettingsUIVisibilityDeterminants::updateHasEnrolledCourses() {
    hasEnrolledCourses_.set(enrolledCoursesProvider_->hasEnrolledCourses().get());
}

void PUPConcreteSettingsUIVisibilityDeterminants::updateHasCourseInvitations() {
    hasCourseInvitations_.set(invitationsDeterminant_->hasCourseInvitations().get());
}
