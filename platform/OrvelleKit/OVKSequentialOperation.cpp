#include "OrvelleKit/OVKSequentialOperation.h"

#include "OrvelleKit/OVKHelpers.h"

#include "Foundation/DispatchQueue.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

std::shared_ptr<OVKSequentialOperation> OVKSequentialOperation::sequentialOperationWithOperations(
    std::vector<std::shared_ptr<QNDOperation>> operations) {
    return std::make_shared<OVKSequentialOperation>(std::move(operations));
}

OVKSequentialOperation::OVKSequentialOperation(std::vector<std::shared_ptr<QNDOperation>> operations)
    : operations_(std::move(operations)) {
    setName("OVKSequentialOperation");
}

void OVKSequentialOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<OVKSequentialOperation>(weak.lock())) self->runNext();
    });
}

void OVKSequentialOperation::runNext() {
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (running_) {
        auto finished = std::exchange(running_, nullptr);
        if (auto error = finished->error()) return endOperationWithError(*error);
    }
    if (next_ == operations_.size()) return endOperationWithResultObject();
    running_ = operations_[next_++];
    running_->addTarget(weak_from_this(), [this](QNDOperation&) { runNext(); }, QNDOperationEventFinished);
    if (enqueue_) enqueue_(running_);
    else ovk_backgroundQueue().addOperation(running_);
}

void OVKSequentialOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<OVKSequentialOperation>(weak.lock());
        if (!self) return;
        if (self->running_) self->running_->cancel();
        else if (self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
