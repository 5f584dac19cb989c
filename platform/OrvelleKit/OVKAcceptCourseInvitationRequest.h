// The student accepts an open course invitation: with the teacher's PIN, or without
// one, in which case the daemon asks the student for it. The student information
// (under the ad-hoc configuration's student keys) is optional: the daemon then uses
// the information of the last acceptance. No result object; whether the teacher takes
// the PIN arrives later as invitation notifications.
//
// The PIN is a secret: description() shows it as "<private>", whatever the log settings.
//
//   auto request = std::make_shared<OVKAcceptCourseInvitationRequest>();
//   request->setCourseIdentifier(invitation->courseIdentifier());
//   request->setPin("4829");
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Foundation/Error.h"

#include <optional>
#include <string>

class OVKAcceptCourseInvitationRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKAcceptCourseInvitationRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, pin, setPin),
        (std::optional<vorn::Dictionary>, studentInformation, setStudentInformation))

    // Quendle error 2 with "request.courseIdentifier" when the course is missing, or none.
    std::optional<vorn::Error> validationError() const;
    std::string description() const;
};
OVK_REGISTER_REQUEST(OVKAcceptCourseInvitationRequest)
