// Lets a client browse for course invitations only while the configuration type
// allows ad-hoc enrollment (type 0, or the ad-hoc bit 2 set); a managed-only or
// roster-only type stops the base browser at once, even while started.
//
//   auto browser = PUPConfigurationTypeCheckingCourseInvitationBrowser::make(base, provider);
//   browser->startBrowsingForCourseInvitations();   // the base browses while the type allows it
//
// Main thread only. Destruction stops the base browser.
#pragma once

#include "PUPConfigurationTypeProviding.h"
#include "PUPCourseInvitationBrowsing.h"

#include <memory>

class PUPConfigurationTypeCheckingCourseInvitationBrowser
    : public PUPCourseInvitationBrowsing,
      public std::enable_shared_from_this<PUPConfigurationTypeCheckingCourseInvitationBrowser> {
public:
    static std::shared_ptr<PUPConfigurationTypeCheckingCourseInvitationBrowser> make(
        std::shared_ptr<PUPCourseInvitationBrowsing> baseBrowser, std::shared_ptr<PUPConfigurationTypeProviding> configurationTypeProvider);
    ~PUPConfigurationTypeCheckingCourseInvitationBrowser() override;

    void startBrowsingForCourseInvitations() override;
    void stopBrowsingForCourseInvitations() override;
    vorn::Observable<bool>& hasCourseInvitations() override { return baseBrowser_->hasCourseInvitations(); }

    bool isStarted() const { return started_; }
    bool isConfigurationTypeAppropriateForBrowsing() const;
    void startOrStopBrowsing();
    const std::shared_ptr<PUPCourseInvitationBrowsing>& baseBrowser() const { return baseBrowser_; }
    const std::shared_ptr<PUPConfigurationTypeProviding>& configurationTypeProvider() const { return configurationTypeProvider_; }

    PUPConfigurationTypeCheckingCourseInvitationBrowser(std::shared_ptr<PUPCourseInvitationBrowsing> baseBrowser,
                                                        std::shared_ptr<PUPConfigurationTypeProviding> configurationTypeProvider);  // use make()

private:
    bool started_ = false;
    std::shared_ptr<PUPCourseInvitationBrowsing> baseBrowser_;
    std::shared_ptr<PUPConfigurationTypeProviding> configurationTypeProvider_;
    vorn::ObservationToken typeObservation_;
};
