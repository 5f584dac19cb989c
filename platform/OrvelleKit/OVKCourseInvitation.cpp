#include "OrvelleKit/OVKCourseInvitation.h"

namespace {
std::string quoted(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "(null)"; }
}  // namespace

std::string OVKCourseInvitation::description() const {
    return "<OVKCourseInvitation courseIdentifier=" + (courseIdentifier_ ? courseIdentifier_->stringValue() : "(null)") +
           ", courseName=" + quoted(courseName_) + ", instructorName=" + quoted(instructorName_) +
           ", anchorCertificates=" + std::to_string(anchorCertificateDatas_.size()) + ">";
}
