#include "PUPConfigurationTypeCheckingCourseInvitationBrowser.h"

namespace {
int ObservationContext;
}  // namespace

std::shared_ptr<PUPConfigurationTypeCheckingCourseInvitationBrowser> PUPConfigurationTypeCheckingCourseInvitationBrowser::make(
    std::shared_ptr<PUPCourseInvitationBrowsing> baseBrowser, std::shared_ptr<PUPConfigurationTypeProviding> configurationTypeProvider) {
    auto browser = std::make_shared<PUPConfigurationTypeCheckingCourseInvitationBrowser>(std::move(baseBrowser),
                                                                                         std::move(configurationTypeProvider));
    browser->typeObservation_ = browser->configurationTypeProvider_->configurationType().addObserver(
        &ObservationContext, vorn::ObservingOptions::None,
        [weak = std::weak_ptr<PUPConfigurationTypeCheckingCourseInvitationBrowser>(browser)](const auto&) {
            if (auto self = weak.lock()) self->startOrStopBrowsing();
        });
    return browser;
}

PUPConfigurationTypeCheckingCourseInvitationBrowser::PUPConfigurationTypeCheckingCourseInvitationBrowser(
    std::shared_ptr<PUPCourseInvitationBrowsing> baseBrowser, std::shared_ptr<PUPConfigurationTypeProviding> configurationTypeProvider)
    : baseBrowser_(std::move(baseBrowser)), configurationTypeProvider_(std::move(configurationTypeProvider)) {}

PUPConfigurationTypeCheckingCourseInvitationBrowser::~PUPConfigurationTypeCheckingCourseInvitationBrowser() {
    configurationTypeProvider_->configurationType().removeObserver(typeObservation_);
    baseBrowser_->stopBrowsingForCourseInvitations();
}

bool PUPConfigurationTypeCheckingCourseInvitationBrowser::isConfigurationTypeAppropriateForBrowsing() const {
    auto type = configurationTypeProvider_->configurationType().get();
    return type == 0 || (type & 2) != 0;
}

void PUPConfigurationTypeCheckingCourseInvitationBrowser::startBrowsingForCourseInvitations() {
    started_ = true;
    startOrStopBrowsing();
}

void PUPConfigurationTypeCheckingCourseInvitationBrowser::stopBrowsingForCourseInvitations() {
    started_ = false;
    startOrStopBrowsing();
}

void PUPConfigurationTypeCheckingCourseInvitationBrowser::startOrStopBrowsing() {
    if (started_ && isConfigurationTypeAppropriateForBrowsing()) baseBrowser_->startBrowsingForCourseInvitations();
    else baseBrowser_->stopBrowsingForCourseInvitations();
}
