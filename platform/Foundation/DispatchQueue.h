// Dispatch queues: the main queue (tasks on the main run loop), serial
// background queues (one thread each, owned by the queue) and the global
// concurrent queue. Work that leaves the main thread comes back with
// DispatchQueue::main().async(...).
//
//   auto queue = DispatchQueue::makeSerial("com.quorvin.example.update");
//   queue->async([weak = weak_from_this()] { ...; DispatchQueue::main().async(...); });
//   queue->drain();   // tests: wait until everything queued so far has run
#pragma once

#include "Foundation/RunLoop.h"

#include <memory>
#include <string>

namespace vorn {

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    static DispatchQueue& main();
    static DispatchQueue& global();
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label);
    // Blocks until no task is queued or running on any serial or global queue
    // (tasks that queue more tasks are waited for too). For hosts that replay
    // recorded input on a manual clock and must let each step settle.
    static void waitUntilAllIdle();

    virtual const std::string& label() const = 0;
    virtual void async(Task task) = 0;
    virtual void sync(const Task& task) = 0;  // runs inline when already on this queue
    // Delays run on the main run loop's clock, then hop to this queue.
    virtual TimerHandle asyncAfter(double seconds, Task task) = 0;
    virtual bool isCurrent() const = 0;
    // Blocks until every task queued before the call has run (not for the main queue
    // from the main thread: that runs the main loop until idle instead).
    virtual void drain() = 0;
};

}  // namespace vorn
