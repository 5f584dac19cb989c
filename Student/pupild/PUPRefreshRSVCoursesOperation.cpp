#include "PUPRefreshRSVCoursesOperation.h"

#include "PUPConfigurationManager.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKRefreshRSVCoursesRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPRefreshRSVCoursesOperation)

bool PUPRefreshRSVCoursesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKRefreshRSVCoursesRequest>(request, error, QNDInvalidParameterError("request"));
}

void PUPRefreshRSVCoursesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& manager = context()->configurationManager();
    if (manager && manager->RSVCourseLibrary()) manager->RSVCourseLibrary()->refreshCourses();
    endOperationWithResultObject();
}
