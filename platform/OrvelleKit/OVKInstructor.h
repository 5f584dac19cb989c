// An instructor who has a session with this device now, as reported to the
// student's clients: who, in which course, and their picture.
#pragma once

#include "OrvelleKit/OVKCodingFields.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

class OVKInstructor : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKInstructor,
        (RKMControlSessionIdentifier, sessionIdentifier, setSessionIdentifier),
        (std::string, userIdentifier, setUserIdentifier),
        (std::string, displayName, setDisplayName),
        (std::string, courseName, setCourseName),
        (std::optional<vorn::Data>, imageData, setImageData))
};
