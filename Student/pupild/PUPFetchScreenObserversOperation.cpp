#include "PUPFetchScreenObserversOperation.h"

#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKScreenshotRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchScreenObserversOperation)

bool PUPFetchScreenObserversOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchScreenObserversRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPFetchScreenObserversOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchScreenObserversResultObject>();
    if (auto daemon = PUPDaemon::sharedDaemon())
        result->setObservingInstructorIdentifiersByCourseCourseIdentifiers(daemon->observingInstructorIdentifiersByCourseCourseIdentifiers());
    endOperationWithResultObject(result);
}
