#include "PUPSetRequestingUnenrollmentFromControlGroupOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKSetRequestingUnenrollmentFromControlGroupRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSetRequestingUnenrollmentFromControlGroupOperation)

bool PUPSetRequestingUnenrollmentFromControlGroupOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                            std::optional<vorn::Error>& error) {
    return PUPValidateRequestWithField<OVKSetRequestingUnenrollmentFromControlGroupRequest>(
        request, error, QNDInvalidParameterError("request"), [](const auto& r) { return bool(r.groupIdentifier()); },
        "request.groupIdentifier");
}

void PUPSetRequestingUnenrollmentFromControlGroupOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    auto set = std::static_pointer_cast<OVKSetRequestingUnenrollmentFromControlGroupRequest>(request);
    const bool requesting = set->requestingUnenroll();
    const RKMControlGroupIdentifier course = *set->groupIdentifier();
    log.info("%{public}@: Asserting requesting-unenrollment state: %{public}@", operationDescription(),
             std::string(requesting ? "Requesting Unenroll" : "Canceling Request"));
    auto weak = std::weak_ptr<QNDOperation>(std::static_pointer_cast<QNDOperation>(shared_from_this()));
    // The manager completes on the main thread.
    context()->configurationManager()->setRequestUnenroll(requesting, course, [weak, requesting, course](std::optional<vorn::Error> error) {
        auto self = std::static_pointer_cast<PUPSetRequestingUnenrollmentFromControlGroupOperation>(weak.lock());
        if (!self || !self->isExecuting()) return;
        if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        if (error) return self->endOperationWithError(*error);
        vorn::NotificationCenter::defaultCenter().post(
            PUPUserPropertiesDidChangeNotificationName, std::shared_ptr<void>(self),
            {{"CourseIdentifier", course.stringValue()},
             {"UserIsStudent", true},
             {"PropertiesByKey", vorn::Dictionary{{OVKDeviceUserRequestingUnenrollmentKey, requesting}}}});
        self->endOperationWithResultObject();
    });
}
