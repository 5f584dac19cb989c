#include "PUPActiveStudentCoursesSubscriptionOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKPresenceRequests.h"

#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKConstants.h"
#include "Foundation/Assert.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPActiveStudentCoursesSubscriptionOperation)

bool PUPActiveStudentCoursesSubscriptionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKActiveStudentCoursesSubscriptionRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPActiveStudentCoursesSubscriptionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    std::weak_ptr<PUPActiveStudentCoursesSubscriptionOperation> weak =
        std::static_pointer_cast<PUPActiveStudentCoursesSubscriptionOperation>(shared_from_this());
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        OVKActiveStudentCoursesDidChangeNotificationName, nullptr, [weak](const vorn::Notification& notification) {
            if (auto self = weak.lock()) self->postNotification(notification.name, notification.userInfo);
        });
}

void PUPActiveStudentCoursesSubscriptionOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPActiveStudentCoursesSubscriptionOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPActiveStudentCoursesSubscriptionOperation::cancelIfNeeded() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting()) return;
    if (observer_) vorn::NotificationCenter::defaultCenter().removeObserver(*observer_);
    observer_.reset();
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
