#include "PUPHasCourseInvitationsDeterminant.h"

#include "Foundation/Assert.h"

PUPHasCourseInvitationsDeterminant::PUPHasCourseInvitationsDeterminant(
    std::shared_ptr<PUPSettingsAppStateProviding> settingsAppStateProvider,
    std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser)
    : appState_(std::move(settingsAppStateProvider)), browser_(std::move(courseInvitationBrowser)) {
    VORN_PARAMETER_ASSERT_NAMED(browser_, "courseInvitationBrowser");
    if (appState_)
        appToken_ = appState_->settingsAppActive().addObserver(this, vorn::ObservingOptions::None,
                                                               [this](const auto&) { startOrStopBrowsingForInvitations(); });
    browserToken_ = browser_->hasCourseInvitations().addObserver(this, vorn::ObservingOptions::None,
                                                                 [this](const auto&) { updateHasInvitations(); });
    startOrStopBrowsingForInvitations();
    updateHasInvitations();
}

PUPHasCourseInvitationsDeterminant::~PUPHasCourseInvitationsDeterminant() {
    if (appState_) appState_->settingsAppActive().removeObserver(appToken_);
    browser_->hasCourseInvitations().removeObserver(browserToken_);
}

void PUPHasCourseInvitationsDeterminant::startOrStopBrowsingForInvitations() {
    if (appState_ && appState_->settingsAppActive().get()) browser_->startBrowsingForCourseInvitations();
    else browser_->stopBrowsingForCourseInvitations();
}

void PUPHasCourseInvitationsDeterminant::updateHasInvitations() { hasInvitations_.set(browser_->hasCourseInvitations().get()); }
