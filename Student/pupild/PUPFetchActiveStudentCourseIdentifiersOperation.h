// Serves OVKFetchActiveStudentCourseIdentifiersRequest (local clients only): the courses of the
// exposable class sessions and their active instructors' identifiers.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchActiveStudentCourseIdentifiersOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
