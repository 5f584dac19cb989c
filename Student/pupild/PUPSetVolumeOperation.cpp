#include "PUPSetVolumeOperation.h"

#include "PUPAskOperation.h"
#include "PUPOperationSteps.h"
#include "PUPSetMuteStateOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKMediaRequests.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDOperationQueue.h"

#include <cmath>
#include <cstdio>

PUP_REGISTER_TASK_OPERATION(PUPSetVolumeOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPSetVolumeOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto volume = std::dynamic_pointer_cast<RKMSetVolumeRequest>(request);
    if (!volume) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    if (!std::isfinite(volume->volume()) || volume->volume() < 0.0 || volume->volume() > 1.0) {
        error = QNDInvalidParameterError("request.volume");
        return false;
    }
    return true;
}

void PUPSetVolumeOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (isExecuting() && !isCancelled()) askUserPermissionForFeature(nullptr, std::nullopt);
}

void PUPSetVolumeOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!pupOperationMayContinue(*this)) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    if (auto error = PUPSetMuteStateOperation::narrixError()) return endOperationWithError(*error);
    performRequest();
}

void PUPSetVolumeOperation::performRequest() {
    auto volume = float(requestAs<RKMSetVolumeRequest>()->volume());
    if (volume == 0.0f) return performMute();
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(volume));
    log().info("%{public}@: volume:%{public}@", operationDescription(), std::string(text));
    if (auto error = PUPSetMuteStateOperation::setMediaVolume(volume)) return endOperationWithError(*error);
    endOperationWithResultObject();
}

void PUPSetVolumeOperation::performMute() {
    auto request = std::make_shared<OVKSetMuteStateRequest>();
    request->setMute(true);
    auto mute = std::make_shared<PUPSetMuteStateOperation>(request, context(), delegate());
    auto weak = std::weak_ptr<PUPSetVolumeOperation>(std::static_pointer_cast<PUPSetVolumeOperation>(shared_from_this()));
    mute->addTarget(shared_from_this(), [weak](QNDOperation& finished) {
        if (auto self = weak.lock()) self->muteOperationDidFinish(finished);
    }, QNDOperationEventFinished);
    muteOperation_ = mute;
    ovk_backgroundQueue().addOperation(mute);
}

void PUPSetVolumeOperation::muteOperationDidFinish(QNDOperation& mute) {
    vorn::DispatchQueue::main().async([weak = weak_from_this(), error = mute.error(), result = mute.resultObject()] {
        auto self = std::static_pointer_cast<PUPSetVolumeOperation>(weak.lock());
        if (!self || !self->isExecuting() || self->isEnded()) return;
        self->muteOperation_.reset();
        if (error) return self->endOperationWithError(*error);
        self->endOperationWithResultObject(result);
    });
}

void PUPSetVolumeOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPSetVolumeOperation>(weak.lock());
        if (self && self->muteOperation_) self->muteOperation_->cancel();
    });
    endWithCancellationUnlessAsking();
}
