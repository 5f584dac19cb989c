#include "PUPDevicePropertyNotificationSubscriptionOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/RKMDevicePropertyNotificationSubscriptionRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPDevicePropertyNotificationSubscriptionOperation)

bool PUPDevicePropertyNotificationSubscriptionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                         std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto subscription = std::dynamic_pointer_cast<RKMDevicePropertyNotificationSubscriptionRequest>(request);
    if (!subscription) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (!subscription->propertyKeys()) {
        error = QNDInvalidParameterError("request.propertyKeys");
        return false;
    }
    return true;
}

std::vector<std::string> PUPDevicePropertyNotificationSubscriptionOperation::propertyKeys() const {
    auto subscription = std::dynamic_pointer_cast<RKMDevicePropertyNotificationSubscriptionRequest>(request());
    return subscription ? subscription->propertyKeys().value_or(std::vector<std::string>{}) : std::vector<std::string>{};
}

void PUPDevicePropertyNotificationSubscriptionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    observation_ = PUPDevicePropertyObservationToken::make("subscription " + operationDescription(), true);
}

void PUPDevicePropertyNotificationSubscriptionOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPDevicePropertyNotificationSubscriptionOperation>(weak.lock()))
            self->cancelIfNeeded();
    });
}

void PUPDevicePropertyNotificationSubscriptionOperation::cancelIfNeeded() {
    VORN_ASSERT_MAIN_THREAD();
    if (isExecuting()) endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}

void PUPDevicePropertyNotificationSubscriptionOperation::operationWillFinish() {
    observation_.reset();
    PUPTaskOperation::operationWillFinish();
}
