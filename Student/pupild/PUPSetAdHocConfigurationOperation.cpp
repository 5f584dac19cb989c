#include "PUPSetAdHocConfigurationOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSetAdHocConfigurationOperation)

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}
}  // namespace

bool PUPSetAdHocConfigurationOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                        std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKSetAdHocConfigurationRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPSetAdHocConfigurationOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto set = std::static_pointer_cast<OVKSetAdHocConfigurationRequest>(request);
    auto interface = context()->configurationInterface();
    if (!interface) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
    auto weak = std::weak_ptr<PUPSetAdHocConfigurationOperation>(
        std::static_pointer_cast<PUPSetAdHocConfigurationOperation>(shared_from_this()));
    auto store = [weak, interface](vorn::Dictionary configuration) {
        auto self = weak.lock();
        if (!self) return;
        operationLog().info("%{public}@: Setting ad-hoc configuration to: %{public}@", self->operationDescription(),
                            vorn::Value(configuration).description());
        interface->setAdHocConfiguration(std::move(configuration), [weak](std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting()) return;
            if (error) return self->endOperationWithError(*error);
            self->endOperationWithResultObject();
        });
    };
    if (!set->merge()) {
        operationLog().info("%{public}@: Replacing ad-hoc configuration", operationDescription());
        return store(set->configuration());
    }
    operationLog().info("%{public}@: Merging in ad hoc configuration", operationDescription());
    interface->fetchAdHocConfiguration([weak, store, requested = set->configuration()](vorn::Dictionary current,
                                                                                       std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->isExecuting()) return;
        if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
        if (error) {
            operationLog().error("%{public}@: Failed to fetch adhoc configuration", self->operationDescription());
            return self->endOperationWithError(*error);
        }
        operationLog().info("%{public}@: Fetched ad-hoc configuration", self->operationDescription());
        vorn::Dictionary merged = current;
        for (const auto& [key, value] : requested) {
            if (key == kOVKAdHocConfigurationDefaultStudentInformationKey && value.asDictionary()) {
                vorn::Dictionary information;
                if (const auto* old = current.dictionary(key)) information = *old;
                for (const auto& [field, entry] : *value.asDictionary()) information.set(field, entry);
                merged.set(key, vorn::Value(std::move(information)));
            } else {
                merged.set(key, value);
            }
        }
        operationLog().info("%{public}@: Merging ad-hoc configuration", self->operationDescription());
        store(std::move(merged));
    });
}
