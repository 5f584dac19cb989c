#include "PUPBrowseForCourseInvitationsOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCourseInvitationRequests.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPBrowseForCourseInvitationsOperation)

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

}  // namespace

bool PUPBrowseForCourseInvitationsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                             std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKBrowseForCourseInvitationsRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPBrowseForCourseInvitationsOperation::postNotificationForInitialInvitations() {
    auto services = context()->invitationServices();
    if (!services) return;
    for (const auto& invitation : services->courseInvitations()) {
        if (!invitation->courseIdentifier()) continue;
        postNotification(OVKCourseInvitationsUpdatedNotificationName,
                         {{OVKCourseInvitationIdentifiersFoundUserInfoKey,
                           vorn::Value(vorn::Array{vorn::Value(invitation->courseIdentifier()->stringValue())})}});
    }
}

void PUPBrowseForCourseInvitationsOperation::forwardNotification(const vorn::Notification& notification) {
    postNotification(notification.name, notification.userInfo);
}

void PUPBrowseForCourseInvitationsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    postNotificationForInitialInvitations();
    auto& center = vorn::NotificationCenter::defaultCenter();
    std::weak_ptr<PUPBrowseForCourseInvitationsOperation> weak =
        std::static_pointer_cast<PUPBrowseForCourseInvitationsOperation>(shared_from_this());
    for (const char* name : {OVKCourseInvitationsUpdatedNotificationName, OVKCourseInvitationDidSucceedNotificationName,
                             OVKCourseInvitationDidFailNotificationName})
        observers_.push_back(center.addObserver(name, nullptr, [weak](const vorn::Notification& notification) {
            if (auto self = weak.lock()) self->forwardNotification(notification);
        }));
    operationLog().info("%{public}@: Start browsing for course invitations", operationDescription());
    if (auto services = context()->invitationServices()) {
        services->startBrowsingForCourseInvitations();
        browsing_ = true;
    }
}

void PUPBrowseForCourseInvitationsOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPBrowseForCourseInvitationsOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPBrowseForCourseInvitationsOperation::cancelIfNeeded() {
    if (!isExecuting()) return;
    for (auto& token : observers_) vorn::NotificationCenter::defaultCenter().removeObserver(token);
    observers_.clear();
    operationLog().info("Student stopped browsing for course invitations");
    if (browsing_) {
        browsing_ = false;
        if (auto services = context()->invitationServices()) services->stopBrowsingForCourseInvitations();
    }
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
