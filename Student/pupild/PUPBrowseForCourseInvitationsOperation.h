// Serves OVKBrowseForCourseInvitationsRequest (local clients only): reports each
// open invitation, then relays every invitation notification of the daemon to its
// session, and keeps the daemon browsing for invitation sessions until cancelled
// (then Quendle error 404). Starts and stops are balanced per operation.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/NotificationCenter.h"

#include <vector>

class PUPBrowseForCourseInvitationsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;
    void postNotificationForInitialInvitations();
    void forwardNotification(const vorn::Notification& notification);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void cancelIfNeeded();
    std::vector<vorn::NotificationCenter::ObserverToken> observers_;
    bool browsing_ = false;
};
