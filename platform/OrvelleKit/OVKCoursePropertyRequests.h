// A teacher's changes to how a course looks on the student's device: its name,
// description and trusted teacher certificates (ad-hoc courses only), and its
// mascot and colour (managed and ad-hoc courses, once per connection). Neither
// has a result object.
//
//   auto request = std::make_shared<OVKSetCoursePropertiesRequest>();
//   request->setCourseIdentifier(course);
//   request->setCourseName("Physics 4B");
//   request->setClearsCourseDescription(true);   // the null description: clears it
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OVKSetCoursePropertiesRequest final : public OVKRequest {
public:
    // courseDescription: a new text, or (clearsCourseDescription) the null object, which
    // clears it; the archive has no null. anchorCertificates: DER certificates.
    OVK_CODING_FIELDS(OVKSetCoursePropertiesRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, courseName, setCourseName),
        (std::optional<std::string>, courseDescription, setCourseDescription),
        (bool, clearsCourseDescription, setClearsCourseDescription),
        (std::optional<std::vector<vorn::Data>>, anchorCertificates, setAnchorCertificates))
};
OVK_REGISTER_REQUEST(OVKSetCoursePropertiesRequest)

class OVKSetCourseMascotAndColorRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetCourseMascotAndColorRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::uint64_t, mascotType, setMascotType),
        (std::uint64_t, colorType, setColorType))
};
OVK_REGISTER_REQUEST(OVKSetCourseMascotAndColorRequest)
