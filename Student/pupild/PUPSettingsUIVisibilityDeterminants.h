// What the settings-pane visibility rule reads: enrolled courses and course invitations. Main thread.
#pragma once

#include "Foundation/Observable.h"

class PUPSettingsUIVisibilityDeterminants {
public:
    virtual ~PUPSettingsUIVisibilityDeterminants() = default;
    virtual vorn::Observable<bool>& hasEnrolledCourses() = 0;
    virtual vorn::Observable<bool>& hasCourseInvitations() = 0;
};
