// A teacher's invitation into a course, sent on an invitation session (a teacher the
// device does not trust yet). The student's daemon keeps it open until the student
// accepts with the teacher's PIN and the teacher answers; no result object.
//
//   auto request = std::make_shared<OVKInviteToCourseRequest>();
//   request->setInvitation(invitation);
//   if (auto error = request->validationError()) ...   // what the daemon would answer
#pragma once

#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKRequest.h"

#include "Foundation/Error.h"

#include <optional>
#include <string>

class OVKInviteToCourseRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKInviteToCourseRequest,
        (std::shared_ptr<OVKCourseInvitation>, invitation, setInvitation))

    // Quendle error 2 naming the first missing field ("request.invitation",
    // "request.invitation.courseIdentifier", "….courseName", "….instructorName"), or none.
    std::optional<vorn::Error> validationError() const;
    std::string description() const;
};
OVK_REGISTER_REQUEST(OVKInviteToCourseRequest)

// The user info of the student's acceptance (OVKInviteToCourseDidAcceptNotificationName) for a log
// line: the PIN is shown as "<private>" and the student information by its keys only.
std::string OVKInviteToCourseAcceptanceDescription(const vorn::Dictionary& userInfo);
