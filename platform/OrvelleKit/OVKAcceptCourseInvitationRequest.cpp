#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"

#include "Quendle/QNDError.h"

std::optional<vorn::Error> OVKAcceptCourseInvitationRequest::validationError() const {
    if (!courseIdentifier_) return QNDInvalidParameterError("request.courseIdentifier");
    return std::nullopt;
}

std::string OVKAcceptCourseInvitationRequest::description() const {
    // Only whether there is a PIN and which fields of the information: both are secrets or personal data.
    std::string fields;
    if (studentInformation_) {
        for (const auto& [key, value] : *studentInformation_) fields += (fields.empty() ? "" : ", ") + key;
    }
    return "<OVKAcceptCourseInvitationRequest courseIdentifier=" +
           (courseIdentifier_ ? courseIdentifier_->stringValue() : "(null)") + ", pin=" + (pin_ ? "<private>" : "(null)") +
           ", studentInformation=" + (studentInformation_ ? "{" + fields + "}" : "(null)") + ">";
}
