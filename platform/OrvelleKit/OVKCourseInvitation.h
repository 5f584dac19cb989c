// A teacher's invitation to join a course (ad hoc, with a PIN): what the course
// is, who invites, and the anchor certificates the student will trust once joined.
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
        (RKMControlGroupIdentifier, courseIdentifier, setCourseIdentifier),
        (std::string, courseName, setCourseName),
        (std::string, courseDescription, setCourseDescription),
        (std::uint64_t, courseMascotType, setCourseMascotType),
        (std::uint64_t, courseColorType, setCourseColorType),
        (std::string, instructorName, setInstructorName),
        (std::optional<vorn::Data>, instructorImageData, setInstructorImageData),
        (std::vector<vorn::Data>, anchorCertificateDatas, setAnchorCertificateDatas))
};
