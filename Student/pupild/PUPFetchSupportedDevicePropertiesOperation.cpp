#include "PUPFetchSupportedDevicePropertiesOperation.h"

#include "PUPDevice_Vorn.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchSupportedDevicePropertiesRequest.h"
#include "OrvelleKit/OVKFetchSupportedDevicePropertiesResultObject.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchSupportedDevicePropertiesOperation)

bool PUPFetchSupportedDevicePropertiesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                 std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchSupportedDevicePropertiesRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPFetchSupportedDevicePropertiesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    std::vector<std::string> live, fixed;
    for (const auto& provider : PUPDevice_Vorn::providers())
        (provider->implementsUpdating() ? live : fixed).push_back(provider->key());
    auto result = std::make_shared<OVKFetchSupportedDevicePropertiesResultObject>();
    result->setStaticProperties(std::move(fixed));
    result->setLiveProperties(std::move(live));
    endOperationWithResultObject(std::move(result));
}
