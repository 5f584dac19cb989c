#include "PUPFetchInstructorEndpointOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchInstructorEndpointRequest.h"
#include "OrvelleKit/OVKInstructorExtensionProxy.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchInstructorEndpointOperation)

bool PUPFetchInstructorEndpointOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchInstructorEndpointRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchInstructorEndpointOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& coding) {
    const auto& request = static_cast<const OVKFetchInstructorEndpointRequest&>(*coding);
    auto weak = weak_from_this();
    OVKInstructorExtensionProxy::sharedExtensionProxy().fetchListenerEndpointFromOrvelleBundleWithURL(
        request.orvelleAppBundleURL().value_or(""),
        [weak](std::optional<OVKRemoteEndpoint> endpoint, std::optional<vorn::Error> error) {
            auto self = std::dynamic_pointer_cast<PUPFetchInstructorEndpointOperation>(weak.lock());
            if (!self || !self->isExecuting()) return;
            if (error) return self->endOperationWithError(*error);
            auto result = std::make_shared<OVKFetchInstructorEndpointResultObject>();
            result->setEndpoint(std::move(endpoint));
            self->endOperationWithResultObject(result);
        });
}
