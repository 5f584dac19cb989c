// Serves OVKSetCoursePermissionRequest: changes one feature's permission for
// a course (or the device), withdrawing the student's earlier consents to
// that feature when the new value asks first, and announces the change.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetCoursePermissionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    bool updatePermissionForEnrollmentRecord(const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record,
                                             std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
