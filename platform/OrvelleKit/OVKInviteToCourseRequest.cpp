#include "OrvelleKit/OVKInviteToCourseRequest.h"

#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDError.h"

std::optional<vorn::Error> OVKInviteToCourseRequest::validationError() const {
    if (!invitation_) return QNDInvalidParameterError("request.invitation");
    if (!invitation_->courseIdentifier()) return QNDInvalidParameterError("request.invitation.courseIdentifier");
    if (!invitation_->courseName()) return QNDInvalidParameterError("request.invitation.courseName");
    if (!invitation_->instructorName()) return QNDInvalidParameterError("request.invitation.instructorName");
    return std::nullopt;
}

std::string OVKInviteToCourseRequest::description() const {
    return "<OVKInviteToCourseRequest invitation=" + (invitation_ ? invitation_->description() : "(null)") + ">";
}

std::string OVKInviteToCourseAcceptanceDescription(const vorn::Dictionary& userInfo) {
    std::string keys;
    if (auto information = userInfo.dictionary(OVKInviteToCourseStudentInformationUserInfoKey)) {
        for (const auto& [key, value] : *information) keys += (keys.empty() ? "" : ", ") + key;
    }
    return std::string("{") + OVKInviteToCourseStudentInformationUserInfoKey + " = {" + keys + "}, " +
           OVKInviteToCoursePinUserInfoKey + " = " + (userInfo.contains(OVKInviteToCoursePinUserInfoKey) ? "<private>" : "(null)") +
           "}";
}
