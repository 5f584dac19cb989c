// An operation that runs one callback, and calls a second one when it is
// cancelled (the exclusive operation manager's waiters: success / refusal).
//
//   auto waiter = PUPCancellableBlockOperation::blockOperationWithBlock(granted, refused);
//   queue->addOperation(waiter);
//   waiter->cancel();     // refused runs on a later main-loop turn; granted never runs
#pragma once

#include "Foundation/BlockOperation.h"

#include <functional>
#include <memory>

class PUPCancellableBlockOperation : public vorn::BlockOperation {
public:
    static std::shared_ptr<PUPCancellableBlockOperation> blockOperationWithBlock(vorn::Task block,
                                                                                 vorn::Task cancellationBlock);
    PUPCancellableBlockOperation(vorn::Task block, vorn::Task cancellationBlock);

    const vorn::Task& cancellationBlock() const { return cancellationBlock_; }
    // Once only: marks the operation cancelled at once (so its block can no
    // longer start), then calls the cancellation callback on the main run loop.
    void cancel() override;

private:
    vorn::Task cancellationBlock_;
};
