// Whether the device belongs to at least one visible course. Main thread.
#pragma once

#include "Foundation/Observable.h"

class PUPHasEnrolledCoursesProviding {
public:
    virtual ~PUPHasEnrolledCoursesProviding() = default;
    virtual vorn::Observable<bool>& hasEnrolledCourses() = 0;
};
