#include "PUPCancellableBlockOperation.h"

#include "Log/Log.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}
}  // namespace

std::shared_ptr<PUPCancellableBlockOperation> PUPCancellableBlockOperation::blockOperationWithBlock(
    vorn::Task block, vorn::Task cancellationBlock) {
    return std::make_shared<PUPCancellableBlockOperation>(std::move(block), std::move(cancellationBlock));
}

PUPCancellableBlockOperation::PUPCancellableBlockOperation(vorn::Task block, vorn::Task cancellationBlock)
    : vorn::BlockOperation(std::move(block)), cancellationBlock_(std::move(cancellationBlock)) {}

void PUPCancellableBlockOperation::cancel() {
    if (isCancelled()) return;
    vorn::BlockOperation::cancel();
    qnd_performBlockOnMainRunLoop([self = std::static_pointer_cast<PUPCancellableBlockOperation>(shared_from_this())] {
        if (self->cancellationBlock_) {
            operationLog().info("%{public}@: Operation cancelled, calling cancelBlock", self->name().empty()
                                                                                         ? std::string("PUPCancellableBlockOperation")
                                                                                         : self->name());
            self->cancellationBlock_();
        }
    });
}
