// The courses the device belongs to, one OVKCourse each. A client decodes it
// with the classes OVKFetchCoursesResultObject, OVKCourse and OVKUser.
#pragma once

#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKResultObject.h"

#include <memory>
#include <vector>

class OVKFetchCoursesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchCoursesResultObject, (std::vector<std::shared_ptr<OVKCourse>>, courses, setCourses))
};
OVK_REGISTER_RESULT(OVKFetchCoursesResultObject)
