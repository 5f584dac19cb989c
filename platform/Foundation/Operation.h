// A unit of work with a life cycle (ready, executing, finished), cancellation,
// dependencies and a completion callback. Operations run through an
// OperationQueue, on the main run loop.
//
//   class FetchOperation : public vorn::Operation {
//   protected:
//       bool isAsynchronous() const override { return true; }   // ends later
//       void main() override { client_->fetch([weak = weak_from_this()](...) {
//           if (auto self = weak.lock()) static_cast<FetchOperation&>(*self).finish(); }); }
//   };
//   auto fetch = std::make_shared<FetchOperation>();
//   apply->addDependency(fetch);          // apply starts only after fetch finished
//   queue.addOperation(fetch);
//
// Subclasses override main() (a synchronous operation finishes when main()
// returns; an asynchronous one calls finish() itself), or start() for full
// control, and may override cancel() to stop work in flight (calling the base).
// finish() takes effect once; later calls are ignored. A cancelled operation
// no longer waits for its dependencies: the queue starts it so it can finish.
// State may be read and cancel()/finish() called from any thread; observers
// and the completion callback run on the thread that finished the operation.
#pragma once

#include "Foundation/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class Operation : public std::enable_shared_from_this<Operation> {
public:
    enum class State { Ready, Executing, Finished };

    Operation();
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    State state() const { return state_.load(); }
    bool isExecuting() const { return state() == State::Executing; }
    bool isFinished() const { return state() == State::Finished; }
    bool isCancelled() const { return cancelled_.load(); }
    // Not started yet, and either cancelled or every dependency finished.
    bool isReady() const;

    virtual void cancel();

    void addDependency(const std::shared_ptr<Operation>& operation);
    void removeDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Called once, after the operation finished (cancelled or not).
    void setCompletionBlock(Task block);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Moves a ready operation to executing and runs main(); a cancelled one
    // finishes at once. Queues call this; call it yourself only for an
    // operation that is in no queue.
    virtual void start();

    // Observers of the end: called once, after the completion block.
    using FinishObserver = std::function<void(Operation&)>;
    std::uint64_t addFinishObserver(FinishObserver observer);
    void removeFinishObserver(std::uint64_t token);

protected:
    virtual void main() {}
    // True when main() starts work that calls finish() later.
    virtual bool isAsynchronous() const { return false; }
    // For start() overrides: moves Ready to Executing; false when not ready to run.
    bool beginExecuting();
    // Ends the operation: state Finished, completion block, observers, dependents.
    void finish();

private:
    friend class OperationQueue;
    void readinessChanged();
    std::function<void()> queueReadinessHook_;  // set by the queue holding the operation; guarded by mutex_
    bool enqueued_ = false;                      // guarded by mutex_

    std::atomic<State> state_{State::Ready};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Operation>> dependencies_;
    std::vector<std::weak_ptr<Operation>> dependents_;
    Task completion_;
    std::vector<std::pair<std::uint64_t, FinishObserver>> finishObservers_;
    std::uint64_t nextObserver_ = 1;
    std::string name_;
};

const char* toString(Operation::State state);

}  // namespace vorn
