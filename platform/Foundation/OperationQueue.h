// Runs operations on the main run loop, at most maxConcurrentOperationCount at
// a time, each once it is ready (dependencies finished, possibly on other
// queues). Operations start on a later turn of the main loop, never inside
// addOperation().
//
//   vorn::OperationQueue queue("com.quorvin.example.work");
//   queue.setMaxConcurrentOperationCount(1);    // serial
//   queue.addOperation(std::make_shared<FetchOperation>());
//   queue.addOperation([] { ... });              // a block operation
//
// May be used from any thread. A finished operation leaves the queue. A queue
// destroyed with operations still waiting drops them without starting them.
#pragma once

#include "Foundation/Operation.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class OperationQueue {
public:
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;  // no limit

    explicit OperationQueue(std::string name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const;

    // Ignored for an operation that already ran or sits in a queue.
    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(Task block);
    // With waitUntilFinished, returns once they all finished (see waitUntilAllOperationsAreFinished).
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished);

    void setMaxConcurrentOperationCount(int count);  // <= 0: no limit
    int maxConcurrentOperationCount() const;

    // A suspended queue starts nothing new; operations already running go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    void cancelAllOperations();
    std::size_t operationCount() const;  // waiting and executing
    std::vector<std::shared_ptr<Operation>> operations() const;

    // Blocks until the queue is empty; on the main thread it runs the main
    // loop meanwhile. Gives up after maxRealSeconds; returns whether empty.
    bool waitUntilAllOperationsAreFinished(double maxRealSeconds = 1e9);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vorn
