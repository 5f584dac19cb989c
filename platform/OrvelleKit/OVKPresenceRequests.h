// The requests about who teaches now and which courses are connected: the
// active course and instructor identifiers, the active instructors with their
// course and picture, the daemon's state dump, an activity assertion held
// until cancelled, and a subscription to the active courses
// (OVKActiveStudentCoursesDidChangeNotificationName until cancelled). All are
// answered to the device's own clients only.
//
//   auto request = std::make_shared<OVKFetchActiveInstructorsRequest>();
//   // result: OVKFetchActiveInstructorsResultObject, instructors() in session order
#pragma once

#include "OrvelleKit/OVKInstructor.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <memory>
#include <string>
#include <vector>

class OVKFetchActiveStudentCourseIdentifiersRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchActiveStudentCourseIdentifiersRequest)
};
OVK_REGISTER_REQUEST(OVKFetchActiveStudentCourseIdentifiersRequest)

class OVKFetchActiveStudentCourseIdentifiersResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchActiveStudentCourseIdentifiersResultObject,
        (std::vector<RKMControlGroupIdentifier>, activeCourseIdentifiers, setActiveCourseIdentifiers),
        (std::vector<std::string>, activeInstructorIdentifiers, setActiveInstructorIdentifiers))
};
OVK_REGISTER_RESULT(OVKFetchActiveStudentCourseIdentifiersResultObject)

class OVKFetchActiveInstructorsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchActiveInstructorsRequest)
};
OVK_REGISTER_REQUEST(OVKFetchActiveInstructorsRequest)

class OVKFetchActiveInstructorsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchActiveInstructorsResultObject,
        (std::vector<std::shared_ptr<OVKInstructor>>, instructors, setInstructors))
};
OVK_REGISTER_RESULT(OVKFetchActiveInstructorsResultObject)

class OVKFetchPupilDaemonStateRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchPupilDaemonStateRequest)
};
OVK_REGISTER_REQUEST(OVKFetchPupilDaemonStateRequest)

class OVKFetchPupilDaemonStateResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchPupilDaemonStateResultObject,
        (vorn::Dictionary, stateDictionary, setStateDictionary))
};
OVK_REGISTER_RESULT(OVKFetchPupilDaemonStateResultObject)

// Keeps the daemon busy (one activity assertion) until cancelled; then Quendle error 404.
class OVKPupilDaemonActivityAssertionRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKPupilDaemonActivityAssertionRequest)
};
OVK_REGISTER_REQUEST(OVKPupilDaemonActivityAssertionRequest)

class OVKActiveStudentCoursesSubscriptionRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKActiveStudentCoursesSubscriptionRequest)
};
OVK_REGISTER_REQUEST(OVKActiveStudentCoursesSubscriptionRequest)
