#include "PUPFetchCourseInvitationsOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKCourseInvitationRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchCourseInvitationsOperation)

bool PUPFetchCourseInvitationsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                         std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchCourseInvitationsRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPFetchCourseInvitationsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto result = std::make_shared<OVKFetchCourseInvitationsResultObject>();
    if (auto services = context()->invitationServices()) {
        result->setCourseInvitations(services->courseInvitations());
        auto accepted = services->acceptedInvitationIdentifiers();
        result->setAcceptedInvitationIdentifiers(std::vector<std::string>(accepted.begin(), accepted.end()));
    }
    endOperationWithResultObject(result);
}
