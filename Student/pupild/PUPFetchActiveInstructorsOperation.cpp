#include "PUPFetchActiveInstructorsOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKPresenceRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchActiveInstructorsOperation)

bool PUPFetchActiveInstructorsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchActiveInstructorsRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchActiveInstructorsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto daemon = context()->daemon();
    if (!daemon) return endOperationWithResultObject(std::make_shared<OVKFetchActiveInstructorsResultObject>());
    std::weak_ptr<QNDOperation> weak = std::static_pointer_cast<QNDOperation>(shared_from_this());
    daemon->fetchActiveInstructorsWithCompletion([weak](std::vector<std::shared_ptr<OVKInstructor>> instructors) {
        auto self = weak.lock();
        if (!self || !self->isExecuting()) return;
        auto result = std::make_shared<OVKFetchActiveInstructorsResultObject>();
        result->setInstructors(std::move(instructors));
        self->endOperationWithResultObject(result);
    });
}
