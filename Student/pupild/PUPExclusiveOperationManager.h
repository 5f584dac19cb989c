// The arbiter of operations that take over the device: the newest request to
// become exclusive wins; every operation that was exclusive or waiting is
// cancelled, and the newcomer is told it is exclusive only once all of them
// have finished. Older requests still waiting are refused at once.
//
//   auto waiter = PUPExclusiveOperationManager::sharedManager()->requestToMakeOperationExclusive(
//       self, [] { /* exclusive now (off the main thread) */ }, [] { /* refused */ });
//   ...
//   manager->stopWaitingForOperationToBeExclusive(waiter);   // when the requester ends first
//
// Main thread only. There is no timeout: an exclusive operation that ignores
// its cancellation keeps the newcomer waiting.
#pragma once

#include "PUPCancellableBlockOperation.h"

#include "Quendle/QNDOperation.h"
#include "Quendle/QNDOperationQueue.h"

#include <memory>
#include <set>
#include <vector>

class PUPExclusiveOperationManager : public std::enable_shared_from_this<PUPExclusiveOperationManager> {
public:
    static const std::shared_ptr<PUPExclusiveOperationManager>& sharedManager();
    PUPExclusiveOperationManager();

    std::shared_ptr<PUPCancellableBlockOperation> requestToMakeOperationExclusive(
        const std::shared_ptr<QNDOperation>& operation, vorn::Task successBlock, vorn::Task failureBlock);
    void stopWaitingForOperationToBeExclusive(const std::shared_ptr<PUPCancellableBlockOperation>& waiter);
    void exclusiveOperationDidFinish(QNDOperation& operation);

    // Exclusive and waiting operations alike.
    std::vector<std::shared_ptr<QNDOperation>> exclusiveOperations() const;

private:
    static bool isStillQueued(const std::shared_ptr<PUPCancellableBlockOperation>& waiter);

    std::shared_ptr<QNDOperationQueue> queue_;
    std::set<std::shared_ptr<QNDOperation>> exclusiveOperations_;
    std::vector<std::weak_ptr<PUPCancellableBlockOperation>> waiters_;
};
