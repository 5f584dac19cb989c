#include "PUPPupilDaemonActivityAssertionOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDaemon.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKPresenceRequests.h"

#include "Foundation/DispatchQueue.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPPupilDaemonActivityAssertionOperation)

bool PUPPupilDaemonActivityAssertionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKPupilDaemonActivityAssertionRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPPupilDaemonActivityAssertionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (auto daemon = context()->daemon()) {
        daemon->acquireDaemonActivityAssertion();
        holdsAssertion_ = true;
    }
}

void PUPPupilDaemonActivityAssertionOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPPupilDaemonActivityAssertionOperation>(weak.lock())) self->endOperationIfNeeded();
    });
}

void PUPPupilDaemonActivityAssertionOperation::endOperationIfNeeded() {
    if (!isExecuting()) return;
    if (holdsAssertion_) {
        holdsAssertion_ = false;
        if (auto daemon = context()->daemon()) daemon->releaseDaemonActivityAssertion();
    }
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
