#include "PUPPauseMediaOperation.h"

#include "PUPAskOperation.h"
#include "PUPOperationSteps.h"
#include "PUPTaskOperationRegistry.h"

#include "DeviceServices/DSMediaRemote.h"
#include "OrvelleKit/OVKMediaRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPPauseMediaOperation)

bool PUPPauseMediaOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKPauseMediaRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPPauseMediaOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (isExecuting() && !isCancelled()) askUserPermissionForFeature(nullptr, std::nullopt);
}

void PUPPauseMediaOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!pupOperationMayContinue(*this)) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    if (!vorn::DSMediaRemote::shared().sendCommand(vorn::DSMediaRemote::kPauseCommand, {}))
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeMediaCommandRefused));
    endOperationWithResultObject();
}

void PUPPauseMediaOperation::cancel() {
    PUPTaskOperation::cancel();
    endWithCancellationUnlessAsking();
}
