#include "Foundation/DispatchQueue.h"

#include "Foundation/Immortal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

namespace {

[[noreturn]] void deadlock(const std::string& label, const char* call) {
    std::fprintf(stderr, "DispatchQueue %s: %s called from the queue itself would deadlock\n", label.c_str(), call);
    std::abort();
}

// Tasks queued or running on every pool, for waitUntilAllIdle().
struct Outstanding {
    std::mutex mutex;
    std::condition_variable idle;
    std::uint64_t count = 0;
    void add() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void done() {
        std::lock_guard lock(mutex);
        if (--count == 0) idle.notify_all();
    }
};
Outstanding& outstanding() {
    static Immortal<Outstanding> o;
    return o.value;
}

// Threads taking tasks from one shared list: one thread makes a serial queue,
// several the global concurrent queue. The list is a ring that keeps its
// storage, and the bookkeeping for drain() is a slot per thread, so queueing
// a task whose callable fits a std::function's own storage allocates nothing.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
public:
    explicit WorkerPool(std::string label) : label_(std::move(label)) {}

    void start(std::size_t threads) {
        running_.assign(threads, kIdle);
        ring_.resize(16);
        for (std::size_t i = 0; i < threads; ++i)
            threads_.emplace_back([self = shared_from_this(), i] { self->work(i); });
    }

    // Runs what is queued, then ends the threads (joined unless called from one of them).
    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        available_.notify_all();
        for (std::thread& t : threads_) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
        threads_.clear();
    }

    void enqueue(Task task) {
        outstanding().add();
        std::lock_guard lock(mutex_);
        if (count_ == ring_.size()) grow();
        ring_[(head_ + count_) % ring_.size()] = std::move(task);
        ++count_;
        ++nextSeq_;
        available_.notify_one();  // under the lock: the task may end the pool as soon as it runs
    }

    // Every task queued before the call has run: none of them waits in the
    // ring (tasks start in order) and none is still running.
    void drain() {
        if (isCurrent()) deadlock(label_, "drain()");
        std::unique_lock lock(mutex_);
        const std::uint64_t limit = nextSeq_;
        finished_.wait(lock, [&] {
            if (count_ != 0 && nextStart_ < limit) return false;
            for (std::uint64_t r : running_)
                if (r < limit) return false;
            return true;
        });
    }

    void sync(const Task& task) {
        if (isCurrent()) {
            task();
            return;
        }
        std::promise<void> done;
        enqueue([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

    bool isCurrent() const { return tCurrent == this; }
    const std::string& label() const { return label_; }

private:
    static constexpr std::uint64_t kIdle = ~std::uint64_t{0};

    void grow() {
        std::vector<Task> bigger(ring_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        ring_.swap(bigger);
        head_ = 0;
    }

    void work(std::size_t slot) {
        tCurrent = this;
        std::unique_lock lock(mutex_);
        for (;;) {
            available_.wait(lock, [&] { return stopping_ || count_ != 0; });
            if (count_ == 0) break;  // stopping, and nothing left
            Task task = std::move(ring_[head_]);
            ring_[head_] = nullptr;
            head_ = (head_ + 1) % ring_.size();
            --count_;
            running_[slot] = nextStart_++;
            lock.unlock();
            task();
            task = nullptr;  // release captures before reporting completion
            lock.lock();
            running_[slot] = kIdle;
            finished_.notify_all();
            outstanding().done();
        }
        tCurrent = nullptr;
    }

    static thread_local const WorkerPool* tCurrent;

    std::string label_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::condition_variable finished_;
    std::vector<Task> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint64_t nextSeq_ = 0;    // tasks queued so far
    std::uint64_t nextStart_ = 0;  // sequence number of the task at the ring's head
    std::vector<std::uint64_t> running_;  // per thread: the sequence number it runs, or kIdle
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

thread_local const WorkerPool* WorkerPool::tCurrent = nullptr;

class MainQueue final : public DispatchQueue {
public:
    const std::string& label() const override { return label_; }
    void async(Task task) override { RunLoop::main().post(std::move(task)); }

    void sync(const Task& task) override {
        if (isCurrent()) {
            task();
            return;
        }
        std::promise<void> done;
        RunLoop::main().post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

    TimerHandle asyncAfter(double seconds, Task task) override {
        return RunLoop::main().after(seconds, std::move(task));
    }

    bool isCurrent() const override { return RunLoop::isMainThread(); }

    void drain() override {
        if (isCurrent())
            RunLoop::main().runUntilIdle();
        else
            sync([] {});
    }

private:
    std::string label_ = "main";
};

class PoolQueue final : public DispatchQueue {
public:
    PoolQueue(std::string label, std::size_t threads) : pool_(std::make_shared<WorkerPool>(std::move(label))) {
        pool_->start(threads);
    }
    ~PoolQueue() override { pool_->shutdown(); }

    const std::string& label() const override { return pool_->label(); }
    void async(Task task) override {
        if (task) pool_->enqueue(std::move(task));
    }
    void sync(const Task& task) override { pool_->sync(task); }

    TimerHandle asyncAfter(double seconds, Task task) override {
        std::weak_ptr<WorkerPool> weak = pool_;
        return RunLoop::main().after(seconds, [weak, task = std::move(task)]() mutable {
            if (auto pool = weak.lock()) pool->enqueue(std::move(task));
        });
    }

    bool isCurrent() const override { return pool_->isCurrent(); }
    void drain() override { pool_->drain(); }

private:
    std::shared_ptr<WorkerPool> pool_;
};

}  // namespace

// The shared queues live until the process ends, like the process main loop.
DispatchQueue& DispatchQueue::main() {
    static Immortal<MainQueue> queue;
    return queue.value;
}

DispatchQueue& DispatchQueue::global() {
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
    static Immortal<PoolQueue> queue(std::string("global"), threads);
    return queue.value;
}

void DispatchQueue::waitUntilAllIdle() {
    Outstanding& o = outstanding();
    std::unique_lock lock(o.mutex);
    o.idle.wait(lock, [&] { return o.count == 0; });
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
    return std::make_shared<PoolQueue>(std::move(label), 1);
}

}  // namespace vorn
