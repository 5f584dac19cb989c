// The texts of the alert that tells the student an expired course is being
// removed: a title naming the course, a message, the acknowledgement button.
#pragma once

#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKHelpers.h"

#include <string>

class OVKExpiredCourseAlertText {
public:
    explicit OVKExpiredCourseAlertText(const OVKCourse& course) : courseName_(course.courseName()) {}

    std::string title() const {
        std::string format = OVKLocalizedString("“%@” Has Expired");
        auto at = format.find("%@");
        return at == std::string::npos ? format : format.replace(at, 2, courseName_);
    }
    std::string message() const {
        return OVKLocalizedString("This class is no longer available and will be removed from this Vessa. Contact your teacher or "
                                  "administrator for assistance.");
    }
    std::string acknowledgeOptionTitle() const { return OVKLocalizedString("OK"); }

private:
    std::string courseName_;
};
