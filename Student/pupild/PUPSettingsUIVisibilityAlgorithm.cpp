#include "PUPSettingsUIVisibilityAlgorithm.h"

#include "Foundation/Assert.h"

PUPSettingsUIVisibilityAlgorithm::PUPSettingsUIVisibilityAlgorithm(std::shared_ptr<PUPSettingsUIVisibilityDeterminants> determinants)
    : determinants_(std::move(determinants)) {
    VORN_PARAMETER_ASSERT_NAMED(determinants_, "determinants");
    updateVisibility();
    startObservingDeterminants();
}

PUPSettingsUIVisibilityAlgorithm::~PUPSettingsUIVisibilityAlgorithm() { stopObservingDeterminants(); }

void PUPSettingsUIVisibilityAlgorithm::updateVisibility() {
    visible_.set(determinants_->hasEnrolledCourses().get() || determinants_->hasCourseInvitations().get());
}

void PUPSettingsUIVisibilityAlgorithm::startObservingDeterminants() {
    auto update = [this](const auto&) { updateVisibility(); };
    enrolledToken_ = determinants_->hasEnrolledCourses().addObserver(this, vorn::ObservingOptions::None, update);
    invitationsToken_ = determinants_->hasCourseInvitations().addObserver(this, vorn::ObservingOptions::None, update);
}

void PUPSettingsUIVisibilityAlgorithm::stopObservingDeterminants() {
    determinants_->hasEnrolledCourses().removeObserver(enrolledToken_);
    determinants_->hasCourseInvitations().removeObserver(invitationsToken_);
}
