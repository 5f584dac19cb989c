#include "PUPSetMuteStateOperation.h"

#include "PUPAskOperation.h"
#include "PUPOperationSteps.h"
#include "PUPTaskOperationRegistry.h"

#include "DeviceServices/DSAccessibility.h"
#include "DeviceServices/DSAudioSystemController.h"
#include "DeviceServices/DSConstants.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKMediaRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPSetMuteStateOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPSetMuteStateOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKSetMuteStateRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

std::optional<vorn::Error> PUPSetMuteStateOperation::setMediaVolume(float volume) {
    auto set = vorn::DSAudioSystemController::shared().setVolumeForCategory(vorn::kDSAudioVideoCategory, volume);
    if (set) return std::nullopt;
    log().error("Failed to set the volume: %{public}@", set.error().description());
    return RKMErrorWithCodeAndUserInfo(103, {{vorn::kUnderlyingErrorKey, set.error().toDictionary()}});
}

std::optional<vorn::Error> PUPSetMuteStateOperation::narrixError() {
    if (!vorn::DSAccessibility::isNarrixRunning()) return std::nullopt;
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeNarrixRunning);
}

void PUPSetMuteStateOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (isExecuting() && !isCancelled()) askUserPermissionForFeature(nullptr, std::nullopt);
}

void PUPSetMuteStateOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!pupOperationMayContinue(*this)) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    if (auto error = narrixError()) return endOperationWithError(*error);
    performRequest();
}

void PUPSetMuteStateOperation::performRequest() {
    // Unmuting brings back what the mute replaced rather than full volume.
    float volume = requestAs<OVKSetMuteStateRequest>()->shouldMute()
                       ? 0.0f
                       : vorn::DSAudioSystemController::shared().volumeBeforeMute().value_or(1.0f);
    if (auto error = setMediaVolume(volume)) return endOperationWithError(*error);
    endOperationWithResultObject();
}

void PUPSetMuteStateOperation::cancel() {
    PUPTaskOperation::cancel();
    endWithCancellationUnlessAsking();
}
