// A dispatch group: a count of outstanding work that callers enter and
// leave, with a wait for it to reach zero and a callback when it does.
//
//   auto group = std::make_shared<DispatchGroup>();
//   group->enter();
//   queue->async([group] { work(); group->leave(); });
//   group->wait();                          // blocks until every enter was left
//   group->notify(DispatchQueue::main(), [] { ... });
//
// Thread-safe. Waiting on the queue that must run the outstanding work
// deadlocks, as on the platform.
#pragma once

#include "Foundation/DispatchQueue.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace vorn {

class DispatchGroup {
public:
    void enter();
    void leave();  // a leave without an enter is ignored
    void wait();
    // Blocks at most `seconds` of real time; answers whether the count reached zero.
    bool waitFor(double seconds);
    // Runs `task` on `queue` once the count is zero (at once when it is).
    void notify(DispatchQueue& queue, Task task);
    long count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable zero_;
    long count_ = 0;
    std::vector<std::pair<DispatchQueue*, Task>> waiting_;
};

}  // namespace vorn
