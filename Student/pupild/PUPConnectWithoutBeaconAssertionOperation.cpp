#include "PUPConnectWithoutBeaconAssertionOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConnectWithoutBeaconAssertionRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPConnectWithoutBeaconAssertionOperation)

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

std::string sessionText(const std::optional<RKMControlSessionIdentifier>& identifier) {
    return identifier ? identifier->stringValue() : std::string("(null)");
}

}  // namespace

bool PUPConnectWithoutBeaconAssertionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKConnectWithoutBeaconAssertionRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPConnectWithoutBeaconAssertionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& identifier = context()->sessionIdentifier();
    operationLog().info("%{public}@: Acquiring connect without beacon assertion for %{public}@", operationDescription(),
                        sessionText(identifier));
    // A local session has no class session to hold: it holds nothing and still runs until cancelled.
    auto services = context()->invitationServices();
    if (services && identifier) {
        services->acquireConnectWithoutBeaconAssertionForSessionIdentifier(*identifier);
        holding_ = true;
    }
}

void PUPConnectWithoutBeaconAssertionOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPConnectWithoutBeaconAssertionOperation>(weak.lock())) self->endOperationIfNeeded();
    });
}

void PUPConnectWithoutBeaconAssertionOperation::endOperationIfNeeded() {
    if (!isExecuting()) return;
    const auto& identifier = context()->sessionIdentifier();
    operationLog().info("%{public}@: Releasing connect without beacon assertion for %{public}@", operationDescription(),
                        sessionText(identifier));
    if (holding_) {
        holding_ = false;
        if (auto services = context()->invitationServices()) services->releaseConnectWithoutBeaconAssertionForSessionIdentifier(*identifier);
    }
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
