// Tasks per second through RunLoop::post + run, against a bare epoll loop
// woken by an eventfd that does the same work: a producer thread posts a
// batch of callbacks, the loop thread runs them and stops after the last.
#include "Foundation/RunLoop.h"

#include "BenchSummary.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kBatch = 10000;

void BM_RunLoopDispatch(benchmark::State& state) {
    vorn::RunLoop loop;
    for (auto _ : state) {
        int ran = 0;
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i)
                loop.post([&] {
                    if (++ran == kBatch) loop.stop();
                });
        });
        loop.run();
        producer.join();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The least a cross-thread task queue on epoll needs: a locked list, and an
// eventfd written when the list goes from empty to non-empty.
class BareLoop {
public:
    BareLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    }
    ~BareLoop() {
        close(wake_);
        close(epoll_);
    }
    void post(std::function<void()> task) {
        bool wasEmpty;
        {
            std::lock_guard lock(mutex_);
            wasEmpty = tasks_.empty();
            tasks_.push_back(std::move(task));
        }
        if (wasEmpty) {
            std::uint64_t one = 1;
            benchmark::DoNotOptimize(write(wake_, &one, sizeof one));
        }
    }
    void stop() { stopped_ = true; }
    void run() {
        stopped_ = false;
        while (!stopped_) {
            epoll_event ev;
            if (epoll_wait(epoll_, &ev, 1, -1) <= 0) continue;
            std::uint64_t value;
            benchmark::DoNotOptimize(read(wake_, &value, sizeof value));
            std::deque<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                batch.swap(tasks_);
            }
            for (auto& task : batch) task();
        }
    }

private:
    int epoll_;
    int wake_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool stopped_ = false;
};

void BM_BareEventfdLoop(benchmark::State& state) {
    BareLoop loop;
    for (auto _ : state) {
        int ran = 0;
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i)
                loop.post([&] {
                    if (++ran == kBatch) loop.stop();
                });
        });
        loop.run();
        producer.join();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_RunLoopDispatch)->UseRealTime();
BENCHMARK(BM_BareEventfdLoop)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return vorn::bench::runAndSummarize(argc, argv,
                                        {{"runloop dispatch", "BM_RunLoopDispatch/real_time",
                                          "BM_BareEventfdLoop/real_time", vorn::bench::Metric::ItemsPerSecond}});
}
