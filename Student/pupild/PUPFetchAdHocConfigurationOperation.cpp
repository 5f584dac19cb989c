#include "PUPFetchAdHocConfigurationOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchAdHocConfigurationOperation)

bool PUPFetchAdHocConfigurationOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchAdHocConfigurationRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchAdHocConfigurationOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto weak = std::weak_ptr<PUPFetchAdHocConfigurationOperation>(
        std::static_pointer_cast<PUPFetchAdHocConfigurationOperation>(shared_from_this()));
    auto interface = context()->configurationInterface();
    if (!interface) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
    interface->fetchAdHocConfiguration([weak](vorn::Dictionary configuration, std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting()) return;
            if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
            if (error) return self->endOperationWithError(*error);
            auto result = std::make_shared<OVKFetchAdHocConfigurationResultObject>();
            result->setConfiguration(std::move(configuration));
            self->endOperationWithResultObject(result);
        });
}
