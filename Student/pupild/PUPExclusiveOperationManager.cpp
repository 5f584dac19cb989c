#include "PUPExclusiveOperationManager.h"

#include "Foundation/Assert.h"

#include <algorithm>

const std::shared_ptr<PUPExclusiveOperationManager>& PUPExclusiveOperationManager::sharedManager() {
    static const auto manager = std::make_shared<PUPExclusiveOperationManager>();
    return manager;
}

PUPExclusiveOperationManager::PUPExclusiveOperationManager()
    : queue_(std::make_shared<QNDOperationQueue>("com.quorvin.pupild.exclusive")) {
    queue_->setMaxConcurrentOperationCount(1);
}

std::shared_ptr<PUPCancellableBlockOperation> PUPExclusiveOperationManager::requestToMakeOperationExclusive(
    const std::shared_ptr<QNDOperation>& operation, vorn::Task successBlock, vorn::Task failureBlock) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT(operation);
    VORN_PARAMETER_ASSERT(successBlock);
    auto waiter = PUPCancellableBlockOperation::blockOperationWithBlock(std::move(successBlock), std::move(failureBlock));
    for (const auto& earlier : exclusiveOperations_) {
        waiter->addDependency(earlier);
        earlier->cancel();
    }
    if (exclusiveOperations_.insert(operation).second) {
        operation->addTarget(weak_from_this(), [weak = weak_from_this()](QNDOperation& finished) {
            if (auto self = weak.lock()) self->exclusiveOperationDidFinish(finished);
        }, QNDOperationEventFinished);
    }
    for (auto& weakWaiter : waiters_)
        if (auto older = weakWaiter.lock(); older && isStillQueued(older)) older->cancel();
    std::erase_if(waiters_, [](const auto& w) {
        auto held = w.lock();
        return !held || held->isFinished();
    });
    waiters_.push_back(waiter);
    queue_->addOperation(waiter);
    return waiter;
}

void PUPExclusiveOperationManager::stopWaitingForOperationToBeExclusive(
    const std::shared_ptr<PUPCancellableBlockOperation>& waiter) {
    if (waiter && isStillQueued(waiter)) waiter->cancel();
}

void PUPExclusiveOperationManager::exclusiveOperationDidFinish(QNDOperation& operation) {
    std::erase_if(exclusiveOperations_, [&](const auto& held) { return held.get() == &operation; });
}

std::vector<std::shared_ptr<QNDOperation>> PUPExclusiveOperationManager::exclusiveOperations() const {
    return {exclusiveOperations_.begin(), exclusiveOperations_.end()};
}

bool PUPExclusiveOperationManager::isStillQueued(const std::shared_ptr<PUPCancellableBlockOperation>& waiter) {
    return waiter->state() == vorn::Operation::State::Ready && !waiter->isCancelled();
}
