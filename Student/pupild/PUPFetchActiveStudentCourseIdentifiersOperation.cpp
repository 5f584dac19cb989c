#include "PUPFetchActiveStudentCourseIdentifiersOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKPresenceRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchActiveStudentCourseIdentifiersOperation)

bool PUPFetchActiveStudentCourseIdentifiersOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchActiveStudentCourseIdentifiersRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchActiveStudentCourseIdentifiersOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchActiveStudentCourseIdentifiersResultObject>();
    if (auto daemon = context()->daemon()) {
        result->setActiveCourseIdentifiers(daemon->activeCourseIdentifiers());
        std::vector<std::string> instructors;
        for (const auto& user : daemon->activeInstructorUsers()) instructors.push_back(user.userIdentifier());
        result->setActiveInstructorIdentifiers(std::move(instructors));
    }
    endOperationWithResultObject(result);
}
