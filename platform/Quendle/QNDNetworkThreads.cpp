#include "Quendle/QNDNetworkThreads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// A forked child has none of its parent's threads: there work is done inline.
std::atomic<bool> gGone{false};

class Pool {
public:
    Pool() {
        ::pthread_atfork(nullptr, nullptr, [] { gGone.store(true); });
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
        for (unsigned i = 0; i < count; ++i) {
            loops_.push_back(std::make_unique<vorn::RunLoop>());
            std::thread([loop = loops_.back().get()] { loop->run(); }).detach();
        }
    }

    vorn::RunLoop& next() { return *loops_[turn_.fetch_add(1) % loops_.size()]; }

private:
    std::vector<std::unique_ptr<vorn::RunLoop>> loops_;
    std::atomic<unsigned> turn_{0};
};

// Never destroyed: the threads serve until the process ends, so a transport
// closed during static destruction still finds its thread.
union ImmortalPool {
    Pool pool;
    ImmortalPool() : pool() {}
    ~ImmortalPool() {}
};

Pool& pool() {
    static ImmortalPool holder;
    return holder.pool;
}

}  // namespace

vorn::RunLoop& QNDNetworkThreads::next() { return pool().next(); }

bool QNDNetworkThreads::post(vorn::RunLoop& loop, vorn::Task task) {
    if (gGone.load()) return false;
    loop.post(std::move(task));
    return true;
}
