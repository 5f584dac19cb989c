#include "PUPFetchCoursesOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchCoursesOperation)

bool PUPFetchCoursesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchCoursesRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchCoursesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    std::vector<std::shared_ptr<OVKCourse>> courses;
    for (const auto& record : context()->configurationManager()->visibleGroupEnrollmentRecords()) {
        auto course = std::make_shared<OVKCourse>(record->groupIdentifier(), std::uint64_t(record->type()));
        course->setInstructorsByIdentifier([&] {
            OVKUsersByIdentifier instructors;
            for (const auto& [identifier, user] : record->instructorsByIdentifier())
                instructors[identifier] = std::make_shared<OVKUser>(user);
            return instructors;
        }());
        courses.push_back(std::move(course));
    }
    auto result = std::make_shared<OVKFetchCoursesResultObject>();
    result->setCourses(std::move(courses));
    endOperationWithResultObject(result);
}
