#include "Foundation/Operation.h"

#include <algorithm>

namespace vorn {

const char* toString(Operation::State state) {
    switch (state) {
    case Operation::State::Ready: return "ready";
    case Operation::State::Executing: return "executing";
    case Operation::State::Finished: return "finished";
    }
    return "unknown";
}

Operation::Operation() = default;
Operation::~Operation() = default;

bool Operation::isReady() const {
    if (state() != State::Ready) return false;
    if (isCancelled()) return true;
    std::lock_guard lock(mutex_);
    return std::all_of(dependencies_.begin(), dependencies_.end(), [](const auto& d) { return d->isFinished(); });
}

void Operation::cancel() {
    if (cancelled_.exchange(true)) return;
    if (state() == State::Ready) readinessChanged();
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation || operation.get() == this) return;
    {
        std::lock_guard lock(mutex_);
        if (std::find(dependencies_.begin(), dependencies_.end(), operation) != dependencies_.end()) return;
        dependencies_.push_back(operation);
    }
    std::lock_guard lock(operation->mutex_);
    operation->dependents_.push_back(weak_from_this());
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation) return;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(dependencies_.begin(), dependencies_.end(), operation);
        if (it == dependencies_.end()) return;
        dependencies_.erase(it);
    }
    {
        std::lock_guard lock(operation->mutex_);
        std::erase_if(operation->dependents_, [this](const auto& w) {
            auto d = w.lock();
            return !d || d.get() == this;
        });
    }
    readinessChanged();
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard lock(mutex_);
    return dependencies_;
}

void Operation::setCompletionBlock(Task block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

std::uint64_t Operation::addFinishObserver(FinishObserver observer) {
    std::lock_guard lock(mutex_);
    std::uint64_t token = nextObserver_++;
    finishObservers_.emplace_back(token, std::move(observer));
    return token;
}

void Operation::removeFinishObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    std::erase_if(finishObservers_, [token](const auto& o) { return o.first == token; });
}

void Operation::start() {
    if (isCancelled()) {
        finish();
        return;
    }
    if (!beginExecuting()) return;
    main();
    if (!isAsynchronous()) finish();
}

bool Operation::beginExecuting() {
    State expected = State::Ready;
    return state_.compare_exchange_strong(expected, State::Executing);
}

void Operation::finish() {
    // Keep the operation alive while the callbacks below may drop the last reference.
    auto self = weak_from_this().lock();
    if (state_.exchange(State::Finished) == State::Finished) return;
    Task completion;
    std::vector<std::pair<std::uint64_t, FinishObserver>> observers;
    std::vector<std::weak_ptr<Operation>> dependents;
    {
        std::lock_guard lock(mutex_);
        completion = std::move(completion_);
        completion_ = nullptr;
        observers.swap(finishObservers_);
        dependents = dependents_;
    }
    if (completion) completion();
    for (auto& [token, observer] : observers) observer(*this);
    for (auto& weak : dependents)
        if (auto dependent = weak.lock()) dependent->readinessChanged();
}

void Operation::readinessChanged() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        hook = queueReadinessHook_;
    }
    if (hook) hook();
}

}  // namespace vorn
