#include "PUPDaemonBackedCourseInvitationBrowser.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"

namespace {

const vorn::Logger& settingsLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Settings");
    return log;
}

}  // namespace

PUPDaemonBackedCourseInvitationBrowser::PUPDaemonBackedCourseInvitationBrowser(std::weak_ptr<PUPCourseInvitationServices> daemon)
    : daemon_(std::move(daemon)) {
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        OVKCourseInvitationsUpdatedNotificationName, nullptr, [this](const vorn::Notification& n) { invitationsDidChange(n); });
    updateHasCourseInvitations();
}

PUPDaemonBackedCourseInvitationBrowser::~PUPDaemonBackedCourseInvitationBrowser() {
    vorn::NotificationCenter::defaultCenter().removeObserver(observer_);
    stopBrowsingForCourseInvitations();
}

void PUPDaemonBackedCourseInvitationBrowser::invitationsDidChange(const vorn::Notification&) { updateHasCourseInvitations(); }

void PUPDaemonBackedCourseInvitationBrowser::updateHasCourseInvitations() {
    auto daemon = daemon_.lock();
    hasInvitations_.set(daemon && !daemon->courseInvitations().empty());
}

void PUPDaemonBackedCourseInvitationBrowser::startBrowsingForCourseInvitations() {
    if (browsing_) return;
    settingsLog().info("Starting to browse for course invitations in order to determine Settings pane visibility");
    if (auto daemon = daemon_.lock()) daemon->startBrowsingForCourseInvitations();
    browsing_ = true;
}

void PUPDaemonBackedCourseInvitationBrowser::stopBrowsingForCourseInvitations() {
    if (!browsing_) return;
    settingsLog().info("No longer browsing for course invitations in order to determine Settings pane visibility");
    if (auto daemon = daemon_.lock()) daemon->stopBrowsingForCourseInvitations();
    browsing_ = false;
}
