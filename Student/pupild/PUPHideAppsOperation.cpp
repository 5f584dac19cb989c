#include "PUPHideAppsOperation.h"

#include "PUPAskOperation.h"
#include "PUPOpenAppOperation.h"
#include "PUPPauseMediaOperation.h"
#include "PUPSetMuteStateOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/DispatchQueue.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKMediaRequests.h"
#include "OrvelleKit/OVKOpenFilesRequest.h"
#include "OrvelleKit/OVKSequentialOperation.h"
#include "OrvelleKit/RKMOpenAppRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPHideAppsOperation)

bool PUPHideAppsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>&) {
    return std::dynamic_pointer_cast<OVKHideAppsRequest>(request) != nullptr;
}

void PUPHideAppsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    askUserPermissionForFeature(nullptr, std::nullopt);
}

void PUPHideAppsOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

std::shared_ptr<QNDOperation> PUPHideAppsOperation::makePauseOperation() {
    auto self = std::static_pointer_cast<PUPHideAppsOperation>(shared_from_this());
    auto pause = std::make_shared<PUPPauseMediaOperation>(std::make_shared<OVKPauseMediaRequest>(), context(),
                                                          std::weak_ptr<PUPTaskOperationDelegate>(
                                                              std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    pause->setName(PUPPauseMediaOperation::kClassName);
    return pause;
}

std::shared_ptr<QNDOperation> PUPHideAppsOperation::makeMuteOperation() {
    auto request = std::make_shared<OVKSetMuteStateRequest>();
    request->setMute(true);
    auto self = std::static_pointer_cast<PUPHideAppsOperation>(shared_from_this());
    auto mute = std::make_shared<PUPSetMuteStateOperation>(request, context(),
                                                           std::weak_ptr<PUPTaskOperationDelegate>(
                                                               std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    mute->setName(PUPSetMuteStateOperation::kClassName);
    return mute;
}

std::shared_ptr<QNDOperation> PUPHideAppsOperation::makeOpenDeckhallOperation() {
    auto request = std::make_shared<RKMOpenAppRequest>();
    request->setBundleIdentifier(OVKDeckhallBundleIdentifier);
    auto self = std::static_pointer_cast<PUPHideAppsOperation>(shared_from_this());
    auto open = std::make_shared<PUPOpenAppOperation>(request, context(),
                                                      std::weak_ptr<PUPTaskOperationDelegate>(
                                                          std::shared_ptr<PUPTaskOperationDelegate>(self, self.get())));
    open->setName(PUPOpenAppOperation::kClassName);
    return open;
}

void PUPHideAppsOperation::performRequest() {
    sequentialOperation_ =
        OVKSequentialOperation::sequentialOperationWithOperations({makePauseOperation(), makeMuteOperation(), makeOpenDeckhallOperation()});
    // Each step runs, and asks, as a sub-operation of this one.
    sequentialOperation_->setEnqueueFunction([weak = weak_from_this()](const std::shared_ptr<QNDOperation>& step) {
        if (auto self = std::static_pointer_cast<PUPHideAppsOperation>(weak.lock())) self->enqueueOperation(step);
        else step->cancel();
    });
    sequentialOperation_->addTarget(weak_from_this(), [this](QNDOperation& op) { sequentialOperationDidFinish(op); },
                                    QNDOperationEventFinished);
    enqueueOperation(sequentialOperation_);
}

void PUPHideAppsOperation::sequentialOperationDidFinish(QNDOperation& operation) {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (auto error = operation.error()) return endOperationWithError(*error);
    endOperationWithResultObject();
}

void PUPHideAppsOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPHideAppsOperation>(weak.lock());
        if (!self) return;
        if (self->sequentialOperation_) self->sequentialOperation_->cancel();
        else if (self->isExecuting() && !self->isEnded() && !self->isAsking())
            self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
