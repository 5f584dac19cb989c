// Serves OVKSetCourseMascotAndColorRequest: a course's mascot and colour, once
// per connection of the course (OrvelleKit 117 after that, even when the first
// request changed nothing). Managed courses keep them in the course metadata
// (118 when it cannot be written), ad-hoc courses in their record; roster
// courses have none (112).
#pragma once

#include "PUPTaskOperation.h"

inline constexpr const char* kPUPSetCourseMascotAndColorMarkerKey = "PUPCourseIdentifierMetadataTrackerSetCourseMascotAndColorKey";

class PUPSetCourseMascotAndColorOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
