#include "Foundation/DispatchGroup.h"

#include <chrono>

namespace vorn {

void DispatchGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave() {
    std::vector<std::pair<DispatchQueue*, Task>> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) return;
        if (--count_ != 0) return;
        ready.swap(waiting_);
        zero_.notify_all();
    }
    for (auto& [queue, task] : ready) queue->async(std::move(task));
}

void DispatchGroup::wait() {
    std::unique_lock lock(mutex_);
    zero_.wait(lock, [&] { return count_ == 0; });
}

bool DispatchGroup::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    return zero_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return count_ == 0; });
}

void DispatchGroup::notify(DispatchQueue& queue, Task task) {
    {
        std::lock_guard lock(mutex_);
        if (count_ != 0) {
            waiting_.emplace_back(&queue, std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

long DispatchGroup::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace vorn
