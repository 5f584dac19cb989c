#include "Foundation/OperationQueue.h"

#include "Foundation/BlockOperation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorn {

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    struct Entry {
        std::shared_ptr<Operation> operation;
        bool started = false;
    };

    std::string name;
    mutable std::mutex mutex;
    std::condition_variable changed;  // an operation left the queue
    std::vector<Entry> entries;
    int maxConcurrent = kDefaultMaxConcurrentOperationCount;
    int executing = 0;
    bool suspended = false;
    bool pumpScheduled = false;

    // Starting always happens on a later main-loop turn, so that callers never
    // see an operation run inside addOperation() or inside another's finish().
    void schedulePump() {
        {
            std::lock_guard lock(mutex);
            if (pumpScheduled) return;
            pumpScheduled = true;
        }
        RunLoop::main().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->pump();
        });
    }

    void pump() {
        std::unique_lock lock(mutex);
        pumpScheduled = false;
        for (;;) {
            if (suspended) return;
            if (maxConcurrent > 0 && executing >= maxConcurrent) return;
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [](const Entry& e) { return !e.started && e.operation->isReady(); });
            if (it == entries.end()) return;
            it->started = true;
            ++executing;
            auto operation = it->operation;
            lock.unlock();
            operation->start();
            lock.lock();
        }
    }

    void finished(Operation& operation) {
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.operation.get() == &operation; });
            if (it == entries.end()) return;
            if (it->started) --executing;
            entries.erase(it);
            changed.notify_all();
        }
        schedulePump();
    }
};

OperationQueue::OperationQueue(std::string name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
}

OperationQueue::~OperationQueue() {
    std::vector<State::Entry> entries;
    {
        std::lock_guard lock(state_->mutex);
        entries.swap(state_->entries);
    }
    for (auto& e : entries) {
        std::lock_guard lock(e.operation->mutex_);
        e.operation->queueReadinessHook_ = nullptr;
    }
}

const std::string& OperationQueue::name() const { return state_->name; }

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation || operation->state() != Operation::State::Ready) return;
    std::weak_ptr<State> weak = state_;
    {
        std::lock_guard lock(operation->mutex_);
        if (operation->enqueued_) return;
        operation->enqueued_ = true;
        operation->queueReadinessHook_ = [weak] {
            if (auto state = weak.lock()) state->schedulePump();
        };
    }
    operation->addFinishObserver([weak](Operation& op) {
        if (auto state = weak.lock()) state->finished(op);
    });
    {
        std::lock_guard lock(state_->mutex);
        state_->entries.push_back({std::move(operation), false});
    }
    state_->schedulePump();
}

std::shared_ptr<Operation> OperationQueue::addOperation(Task block) {
    auto operation = std::make_shared<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished) {
    for (const auto& operation : operations) addOperation(operation);
    if (!waitUntilFinished) return;
    auto allFinished = [&] {
        return std::all_of(operations.begin(), operations.end(), [](const auto& o) { return !o || o->isFinished(); });
    };
    if (RunLoop::isMainThread()) {
        RunLoop::main().runUntil(allFinished, 1e9);
        return;
    }
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, allFinished);
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(state_->mutex);
        state_->maxConcurrent = count > 0 ? count : kDefaultMaxConcurrentOperationCount;
    }
    state_->schedulePump();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(state_->mutex);
        state_->suspended = suspended;
    }
    if (!suspended) state_->schedulePump();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::cancelAllOperations() {
    for (auto& operation : operations()) operation->cancel();
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> result;
    result.reserve(state_->entries.size());
    for (const auto& e : state_->entries) result.push_back(e.operation);
    return result;
}

bool OperationQueue::waitUntilAllOperationsAreFinished(double maxRealSeconds) {
    if (RunLoop::isMainThread())
        return RunLoop::main().runUntil([this] { return operationCount() == 0; }, maxRealSeconds);
    std::unique_lock lock(state_->mutex);
    auto empty = [&] { return state_->entries.empty(); };
    if (!(maxRealSeconds < 1e6)) {
        state_->changed.wait(lock, empty);
        return true;
    }
    return state_->changed.wait_for(lock, std::chrono::duration<double>(std::max(maxRealSeconds, 0.0)), empty);
}

}  // namespace vorn
