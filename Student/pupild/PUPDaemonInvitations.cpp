// The daemon's side of invitations: the invitation session manager made at
// start-up, and what local clients' invitation operations ask of the daemon.
#include "PUPDaemon.h"

#include "Foundation/Assert.h"

namespace {
int PUPDaemonObservationContext;
}  // namespace

void PUPDaemon::startInvitationSessionManager() {
    invitationSessionManager_ = PUPInvitationSessionManager::make(configurationManager_);
    invitationSessionManager_->setSessionBrowser(sessionBrowser_);
    invitationSessionManager_->setDisconnectedSessionTimeoutSource([weak = weak_from_this()] {
        auto self = weak.lock();
        return self ? self->disconnectedSessionTimeout() : 10.0;
    });
    invitationSessionManager_->setClassConnectionCheck([weak = weak_from_this()](const RKMControlGroupIdentifier& course) {
        auto self = weak.lock();
        return self && self->hasConnectionToClassWithIdentifier(course);
    });
    invitationSessionManager_->acceptedInvitationIdentifiers.addObserver(
        &PUPDaemonObservationContext, vorn::ObservingOptions::None, [weak = weak_from_this()](const auto&) {
            if (auto self = weak.lock()) self->updateSessionBrowser();
        });
}

std::vector<std::shared_ptr<OVKCourseInvitation>> PUPDaemon::courseInvitations() const {
    return invitationSessionManager_->courseInvitations();
}

std::set<std::string> PUPDaemon::acceptedInvitationIdentifiers() const {
    return invitationSessionManager_->acceptedInvitationIdentifiers.get();
}

vorn::Expected<void> PUPDaemon::acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                     const std::string& pin,
                                                                     const vorn::Dictionary& studentInformation) {
    VORN_ASSERT_MAIN_THREAD();
    return invitationSessionManager_->acceptCourseInvitationWithIdentifier(identifier, pin, studentInformation);
}
