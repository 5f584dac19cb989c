// The invitations the daemon knows of, for the settings-pane visibility: true
// while the daemon has any; browsing moves the daemon's browse count by at most
// one. Releasing it stops browsing. Main thread.
#pragma once

#include "PUPCourseInvitationBrowsing.h"
#include "PUPCourseInvitationServices.h"

#include "Foundation/NotificationCenter.h"

#include <memory>

class PUPDaemonBackedCourseInvitationBrowser : public PUPCourseInvitationBrowsing {
public:
    explicit PUPDaemonBackedCourseInvitationBrowser(std::weak_ptr<PUPCourseInvitationServices> daemon);
    ~PUPDaemonBackedCourseInvitationBrowser() override;
    void startBrowsingForCourseInvitations() override;
    void stopBrowsingForCourseInvitations() override;
    vorn::Observable<bool>& hasCourseInvitations() override { return hasInvitations_; }
    void invitationsDidChange(const vorn::Notification& notification);
    void updateHasCourseInvitations();
    bool isBrowsing() const { return browsing_; }

private:
    std::weak_ptr<PUPCourseInvitationServices> daemon_;
    bool browsing_ = false;
    vorn::Observable<bool> hasInvitations_{false};
    vorn::NotificationCenter::ObserverToken observer_;
};
