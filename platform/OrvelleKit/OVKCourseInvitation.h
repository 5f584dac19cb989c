// A teacher's invitation to join a course (ad hoc, with a PIN): what the course
// is, who invites, and the anchor certificates (DER) the student will trust once
// joined. Identifier, course name and instructor name are optional so that a
// join can refuse an invitation that lacks one.
//
//   auto invitation = std::make_shared<OVKCourseInvitation>();
//   invitation->setCourseIdentifier(group);
//   invitation->setAnchorCertificateDatas({teacher->certificate()->dataRepresentation()});
#pragma once

#include "OrvelleKit/OVKCodingFields.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKCourseInvitation : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKCourseInvitation,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, courseName, setCourseName),
        (std::string, courseDescription, setCourseDescription),
        (std::uint64_t, courseMascotType, setCourseMascotType),
        (std::uint64_t, courseColorType, setCourseColorType),
        (std::optional<std::string>, instructorName, setInstructorName),
        (std::optional<vorn::Data>, instructorImageData, setInstructorImageData),
        (std::vector<vorn::Data>, anchorCertificateDatas, setAnchorCertificateDatas))

    // Identifier, names and the number of anchors (for log lines).
    std::string description() const;
};
