#include "PUPFetchCoursesOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchCoursesOperation)

bool PUPFetchCoursesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchCoursesRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchCoursesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& manager = context()->configurationManager();
    std::vector<std::shared_ptr<OVKCourse>> courses;
    for (const auto& record : manager->visibleGroupEnrollmentRecords()) {
        auto course = record->ovkCourse();
        course->setMustRequestUnenroll(manager->requestPermissionToLeaveClasses());
        courses.push_back(std::move(course));
    }
    auto result = std::make_shared<OVKFetchCoursesResultObject>();
    result->setCourses(std::move(courses));
    endOperationWithResultObject(result);
}
