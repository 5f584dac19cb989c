#include "PUPUpdatePickableStrevaRoutesOperation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKMediaRequests.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPUpdatePickableStrevaRoutesOperation)

bool PUPUpdatePickableStrevaRoutesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                             std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKUpdatePickableStrevaRoutesRequest>(request) ||
        std::dynamic_pointer_cast<RKMUpdatePickableStrevaRoutesRequest>(request))
        return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPUpdatePickableStrevaRoutesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    log.info("%{public}@: Browsing for Streva routes", operationDescription());
    PUPDevice::currentDevice()->browseForPickableStrevaRoutes();
    endOperationWithResultObject();
}
