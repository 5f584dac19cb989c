// A course as the daemon shows it to its clients: identity, looks, the
// student's user in it, its instructors and the state of its credentials.
//
//   auto course = std::make_shared<OVKCourse>(record.groupIdentifier(), OVKCourseTypeAdHoc);
//   course->setCourseName("Physics 2");
//   course->setInstructorsByIdentifier({{teacher->userIdentifier(), teacher}});
#pragma once

#include "OrvelleKit/OVKCodingFields.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <map>

enum OVKCourseType : std::uint64_t { OVKCourseTypeManaged = 0, OVKCourseTypeAdHoc = 1, OVKCourseTypeSchoolRoster = 2 };

using OVKUsersByIdentifier = std::map<std::string, std::shared_ptr<OVKUser>>;

class OVKCourse : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKCourse,
        (RKMControlGroupIdentifier, identifier, setIdentifier),
        (std::uint64_t, type, setType),
        (std::string, courseName, setCourseName),
        (std::string, courseDescription, setCourseDescription),
        (std::uint64_t, courseMascotType, setCourseMascotType),
        (std::uint64_t, courseColorType, setCourseColorType),
        (std::shared_ptr<OVKUser>, courseUser, setCourseUser),
        (OVKUsersByIdentifier, instructorsByIdentifier, setInstructorsByIdentifier),
        (bool, isRequestingUnenroll, setRequestingUnenroll),
        (bool, mustRequestUnenroll, setMustRequestUnenroll),
        (std::optional<vorn::Date>, automaticRemovalDate, setAutomaticRemovalDate),
        (bool, studentCredentialsAreValid, setStudentCredentialsAreValid),
        (std::vector<vorn::Data>, trustedCertificatePersistentIDs, setTrustedCertificatePersistentIDs),
        (std::vector<vorn::Data>, validTrustedCertificatePersistentIDs, setValidTrustedCertificatePersistentIDs))

    OVKCourse(RKMControlGroupIdentifier identifier, std::uint64_t type) : identifier_(std::move(identifier)), type_(type) {}

    // Fewer valid than trusted teacher certificates, or the student's credentials no longer valid.
    bool isExpired() const {
        return validTrustedCertificatePersistentIDs_.size() < trustedCertificatePersistentIDs_.size() || !studentCredentialsAreValid_;
    }
};
