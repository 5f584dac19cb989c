#include "Foundation/RunLoop.h"

#include "Foundation/Immortal.h"
#include "Foundation/TestRunLoop.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

namespace {

class SystemClock final : public Clock {
public:
    double now() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "RunLoop: %s failed: %s\n", what, std::strerror(errno));
    std::abort();
}

constexpr std::uint64_t kWakeKey = 1;
constexpr std::uint64_t kTimerKey = 2;
constexpr std::uint64_t kFirstWatchId = 16;

// Repeating timers never fire more often than this, so a zero interval cannot
// starve the loop.
constexpr double kMinimumInterval = 1e-6;

thread_local RunLoop* tCurrentLoop = nullptr;

struct CurrentLoopScope {
    explicit CurrentLoopScope(RunLoop* loop) : previous(tCurrentLoop) { tCurrentLoop = loop; }
    ~CurrentLoopScope() { tCurrentLoop = previous; }
    RunLoop* previous;
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

class RunLoopImpl {
public:
    explicit RunLoopImpl(std::shared_ptr<Clock> clock) : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0) fatal("epoll_create1");
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) fatal("eventfd");
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        if (timer_ < 0) fatal("timerfd_create");
        add(wake_, EPOLLIN, kWakeKey);
        add(timer_, EPOLLIN, kTimerKey);
    }

    int descriptor() const { return epoll_; }

    ~RunLoopImpl() {
        for (auto& [id, w] : watches_)
            if (w.ownedFd >= 0) ::close(w.ownedFd);
        ::close(timer_);
        ::close(wake_);
        ::close(epoll_);
    }

    struct Timer {
        std::shared_ptr<Task> task;
        double interval = 0;  // 0: one-shot
        std::pair<double, std::uint64_t> key;
        bool running = false;
    };

    struct Watch {
        int fd = -1;
        int ownedFd = -1;  // a dup when the caller's fd was already watched
        std::uint32_t events = 0;
        std::shared_ptr<std::function<void(WatchEvents)>> callback;
    };

    std::shared_ptr<Clock> clock_;
    std::atomic<std::thread::id> owner_;
    // The process main loop belongs to the process's initial thread until a
    // thread runs it, whichever thread first touched it.
    std::atomic<bool> ownedByInitialThread_{false};
    std::atomic<bool> stopRequested_{false};

    // --- posting ---
    void post(Task task) {
        bool wasEmpty;
        {
            std::lock_guard lock(mutex_);
            wasEmpty = posted_.empty();
            posted_.push_back(std::move(task));
        }
        // The loop's own thread is not waiting: its next pass sees the task
        // before it blocks, so only other threads need to wake it.
        if (wasEmpty && !isOwnerThread()) wake();
    }

    void wake() {
        std::uint64_t one = 1;
        ssize_t n = ::write(wake_, &one, sizeof one);
        (void)n;  // EAGAIN only when the counter is saturated: the loop is awake anyway
    }

    // --- timers ---
    std::uint64_t schedule(double due, double interval, Task task) {
        bool earliest;
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            auto key = std::make_pair(due, nextSeq_++);
            queue_.emplace(key, id);
            timers_.emplace(id, Timer{std::make_shared<Task>(std::move(task)), interval, key});
            earliest = queue_.begin()->second == id;
        }
        if (earliest && !isOwnerThread()) wake();
        return id;
    }

    void cancelTimer(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        if (!it->second.running) queue_.erase(it->second.key);
        timers_.erase(it);
    }

    bool timerValid(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return timers_.count(id) != 0;
    }

    std::optional<double> nextDue() const {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        return queue_.begin()->first.first;
    }

    // Runs timers due by now that were scheduled before this pass began.
    bool runDueTimers() {
        std::uint64_t seqLimit;
        {
            std::lock_guard lock(mutex_);
            seqLimit = nextSeq_;
        }
        bool ran = false;
        for (;;) {
            std::shared_ptr<Task> task;
            std::uint64_t id;
            double due;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) break;
                auto first = queue_.begin();
                if (first->first.second >= seqLimit) {
                    // Scheduled during this pass: find an older one that is due.
                    auto it = first;
                    while (it != queue_.end() && it->first.second >= seqLimit) ++it;
                    if (it == queue_.end()) break;
                    first = it;
                }
                double now = clock_->now();
                if (first->first.first > now) break;
                due = first->first.first;
                id = first->second;
                queue_.erase(first);
                auto t = timers_.find(id);
                if (t->second.interval > 0) {
                    t->second.running = true;
                    task = t->second.task;
                } else {
                    task = std::move(t->second.task);
                    timers_.erase(t);
                }
            }
            ran = true;
            (*task)();
            std::lock_guard lock(mutex_);
            auto t = timers_.find(id);
            if (t == timers_.end()) continue;  // cancelled while running
            double next = due + t->second.interval;
            double now = clock_->now();
            if (next <= now) next = now + t->second.interval;  // fell behind: skip, don't burst
            t->second.running = false;
            t->second.key = {next, nextSeq_++};
            queue_.emplace(t->second.key, id);
        }
        return ran;
    }

    void armTimerfd() {
        std::optional<double> due = clock_->isManual() ? std::nullopt : nextDue();
        if (due == armed_) return;
        armed_ = due;
        itimerspec spec{};
        if (due) {
            double delay = std::max(*due - clock_->now(), 1e-9);
            spec.it_value.tv_sec = time_t(delay);
            spec.it_value.tv_nsec = long((delay - std::floor(delay)) * 1e9);
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
        }
        timerfd_settime(timer_, 0, &spec, nullptr);
    }

    // --- watches ---
    std::uint64_t addWatch(int fd, WatchEvents events, std::function<void(WatchEvents)> callback) {
        std::uint32_t mask = 0;
        if (std::uint32_t(events) & std::uint32_t(WatchEvents::Readable)) mask |= EPOLLIN | EPOLLRDHUP;
        if (std::uint32_t(events) & std::uint32_t(WatchEvents::Writable)) mask |= EPOLLOUT;
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            id = nextWatchId_++;
            watches_.emplace(id, Watch{fd, -1, std::uint32_t(events),
                                       std::make_shared<std::function<void(WatchEvents)>>(std::move(callback))});
        }
        int registered = fd;
        if (!add(fd, mask, id, false)) {
            if (errno == EEXIST) {
                // epoll takes one registration per descriptor; a second watch
                // on the same fd goes through a duplicate.
                registered = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                if (registered >= 0 && add(registered, mask, id, false)) {
                    std::lock_guard lock(mutex_);
                    watches_[id].ownedFd = registered;
                    watches_[id].fd = registered;
                    return id;
                }
                if (registered >= 0) ::close(registered);
            }
            std::lock_guard lock(mutex_);
            watches_.erase(id);
            return 0;
        }
        return id;
    }

    void cancelWatch(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = watches_.find(id);
        if (it == watches_.end()) return;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);  // EBADF when already closed: fine
        if (it->second.ownedFd >= 0) ::close(it->second.ownedFd);
        watches_.erase(it);
    }

    bool watchValid(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return watches_.count(id) != 0;
    }

    // --- one pass ---
    bool hasPosted() const {
        std::lock_guard lock(mutex_);
        return !posted_.empty();
    }

    bool hasDueTimer() const {
        auto due = nextDue();
        return due && *due <= clock_->now();
    }

    // Waits up to timeoutMs (-1: for ever) and runs what is ready.
    bool pass(int timeoutMs) {
        if (hasPosted() || hasDueTimer()) timeoutMs = 0;
        armTimerfd();
        epoll_event events[kMaxEvents];
        int n = epoll_wait(epoll_, events, kMaxEvents, timeoutMs);
        if (n < 0 && errno != EINTR) fatal("epoll_wait");
        ReadyWatches ready;
        for (int i = 0; i < n; ++i) {
            std::uint64_t key = events[i].data.u64;
            if (key == kWakeKey) {
                std::uint64_t value;
                ssize_t r = ::read(wake_, &value, sizeof value);
                (void)r;
            } else if (key == kTimerKey) {
                std::uint64_t value;
                ssize_t r = ::read(timer_, &value, sizeof value);
                (void)r;
                armed_.reset();
            } else {
                ready.items[ready.count++] = {key, std::uint32_t(events[i].events)};
            }
        }
        bool ran = runPosted();
        ran = runDueTimers() || ran;
        ran = dispatchWatches(ready) || ran;
        return ran;
    }

    bool runPosted() {
        std::vector<Task> tasks;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return false;
            tasks.swap(posted_);
        }
        for (Task& task : tasks) task();
        return true;
    }

    static constexpr int kMaxEvents = 64;
    struct ReadyWatches {
        struct Item {
            std::uint64_t id;
            std::uint32_t events;
        };
        Item items[kMaxEvents];  // left uninitialised: only the first `count` are read
        int count = 0;
    };

    bool dispatchWatches(const ReadyWatches& ready) {
        bool ran = false;
        for (int i = 0; i < ready.count; ++i) {
            auto [id, got] = ready.items[i];
            std::shared_ptr<std::function<void(WatchEvents)>> callback;
            std::uint32_t wanted;
            {
                std::lock_guard lock(mutex_);
                auto it = watches_.find(id);
                if (it == watches_.end()) continue;  // cancelled by an earlier callback
                callback = it->second.callback;
                wanted = it->second.events;
            }
            std::uint32_t result = 0;
            if (got & (EPOLLIN | EPOLLRDHUP)) result |= std::uint32_t(WatchEvents::Readable);
            if (got & EPOLLOUT) result |= std::uint32_t(WatchEvents::Writable);
            if (got & (EPOLLHUP | EPOLLERR)) result |= wanted;  // let the owner see the end
            result &= wanted;
            if (result == 0) continue;
            ran = true;
            (*callback)(WatchEvents(result));
        }
        return ran;
    }

    bool isOwnerThread() const {
        if (ownedByInitialThread_.load()) return ::gettid() == ::getpid();
        return owner_.load() == std::this_thread::get_id();
    }
    void setOwnerToCurrentThread() {
        owner_.store(std::this_thread::get_id());
        ownedByInitialThread_.store(false);
    }

private:
    bool add(int fd, std::uint32_t mask, std::uint64_t key, bool mustSucceed = true) {
        epoll_event ev{};
        ev.events = mask;
        ev.data.u64 = key;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0) return true;
        if (mustSucceed) fatal("epoll_ctl");
        return false;
    }

    int epoll_ = -1;
    int wake_ = -1;
    int timer_ = -1;
    std::optional<double> armed_;  // loop thread only

    mutable std::mutex mutex_;
    std::vector<Task> posted_;
    std::map<std::pair<double, std::uint64_t>, std::uint64_t> queue_;  // (due, seq) -> timer id
    std::unordered_map<std::uint64_t, Timer> timers_;
    std::unordered_map<std::uint64_t, Watch> watches_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t nextWatchId_ = kFirstWatchId;
};

// --- handles ---

void TimerHandle::cancel() {
    if (auto loop = loop_.lock()) loop->cancelTimer(id_);
}

bool TimerHandle::isValid() const {
    auto loop = loop_.lock();
    return loop && loop->timerValid(id_);
}

void WatchHandle::cancel() {
    if (auto loop = loop_.lock()) loop->cancelWatch(id_);
}

bool WatchHandle::isValid() const {
    auto loop = loop_.lock();
    return loop && loop->watchValid(id_);
}

// --- the main loop ---

namespace {

std::atomic<RunLoop*> gMainOverride{nullptr};

// The process main loop is never destroyed: background threads may still post
// to it while static destructors run at exit.
RunLoop& processMainLoop() {
    static Immortal<RunLoop> loop;
    return loop.value;
}

int toMilliseconds(double seconds) {
    if (seconds < 0) return -1;
    double ms = std::ceil(seconds * 1000.0);
    return ms > 1e9 ? 1000000000 : int(ms);
}

}  // namespace

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : impl_(std::make_shared<RunLoopImpl>(clock ? std::move(clock) : Clock::system())) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    if (RunLoop* loop = gMainOverride.load()) return *loop;
    // A worker that posts to the main loop before the main thread touched it
    // must not become its owner.
    static RunLoop* const loop = [] {
        RunLoop& made = processMainLoop();
        made.impl_->ownedByInitialThread_.store(true);
        return &made;
    }();
    return *loop;
}

bool RunLoop::isMainThread() { return main().isCurrentThread(); }

RunLoop* RunLoop::current() {
    if (tCurrentLoop) return tCurrentLoop;
    RunLoop& mainLoop = main();
    return mainLoop.isCurrentThread() ? &mainLoop : nullptr;
}

void RunLoop::setMainForTesting(RunLoop* loop) { gMainOverride.store(loop); }

Clock& RunLoop::clock() const { return *impl_->clock_; }
std::shared_ptr<Clock> RunLoop::sharedClock() const { return impl_->clock_; }

void RunLoop::post(Task task) {
    if (task) impl_->post(std::move(task));
}

TimerHandle RunLoop::after(double seconds, Task task) {
    if (!task) return {};
    if (!(seconds > 0)) seconds = 0;  // NaN and negatives mean "as soon as possible"
    return TimerHandle(impl_, impl_->schedule(now() + seconds, 0, std::move(task)));
}

TimerHandle RunLoop::every(double interval, Task task, double firstDelay) {
    if (!task) return {};
    if (!(interval >= kMinimumInterval)) interval = kMinimumInterval;
    if (firstDelay < 0 || std::isnan(firstDelay)) firstDelay = interval;
    return TimerHandle(impl_, impl_->schedule(now() + firstDelay, interval, std::move(task)));
}

WatchHandle RunLoop::watch(int fd, WatchEvents events, std::function<void(WatchEvents ready)> callback) {
    if (fd < 0 || !callback) return {};
    std::uint64_t id = impl_->addWatch(fd, events, std::move(callback));
    if (id == 0) return {};
    return WatchHandle(impl_, id);
}

void RunLoop::run() {
    impl_->setOwnerToCurrentThread();
    CurrentLoopScope scope(this);
    auto keep = impl_;  // a task may destroy the RunLoop object; the state outlives this call
    while (!keep->stopRequested_.exchange(false)) keep->pass(-1);
}

void RunLoop::stop() {
    impl_->stopRequested_.store(true);
    impl_->wake();
}

bool RunLoop::runOnce(double timeoutSeconds) {
    impl_->setOwnerToCurrentThread();
    CurrentLoopScope scope(this);
    auto keep = impl_;
    return keep->pass(toMilliseconds(timeoutSeconds < 0 ? 0 : timeoutSeconds));
}

bool RunLoop::runUntil(const std::function<bool()>& done, double maxRealSeconds) {
    impl_->setOwnerToCurrentThread();
    CurrentLoopScope scope(this);
    auto keep = impl_;
    using Steady = std::chrono::steady_clock;
    auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                        std::chrono::duration<double>(maxRealSeconds > 0 ? std::min(maxRealSeconds, 1e9) : 0.0));
    while (!done()) {
        auto left = std::chrono::duration<double>(deadline - Steady::now()).count();
        if (left <= 0) break;
        keep->pass(toMilliseconds(std::min(left, 0.01)));
    }
    return done();
}

bool RunLoop::isCurrentThread() const { return impl_->isOwnerThread(); }

int RunLoop::pollDescriptor() const { return impl_->descriptor(); }

void RunLoop::advanceBy(double seconds) {
    auto keep = impl_;
    if (!keep->clock_->isManual()) {
        std::fprintf(stderr, "RunLoop::advanceBy needs a ManualClock\n");
        std::abort();
    }
    auto& clock = static_cast<ManualClock&>(*keep->clock_);
    const double target = clock.now() + (seconds > 0 ? seconds : 0);
    runUntilIdle();
    for (;;) {
        auto due = keep->nextDue();
        // A sum of steps (0.3 + 0.05) may land a rounding error short of a due time.
        if (!due || *due > target + 1e-9) break;
        if (*due > clock.now()) clock.set(*due);
        runUntilIdle();
    }
    if (clock.now() < target) clock.set(target);
    runUntilIdle();
}

std::optional<double> RunLoop::nextTimerDue() const { return impl_->nextDue(); }

void RunLoop::runUntilIdle() {
    impl_->setOwnerToCurrentThread();
    CurrentLoopScope scope(this);
    auto keep = impl_;
    while (keep->pass(0)) {
    }
}

// --- TestRunLoop ---

namespace {
struct TestLoopStack {
    std::mutex mutex;
    std::vector<RunLoop*> previous;
};
TestLoopStack& testLoopStack() {
    static TestLoopStack stack;
    return stack;
}
}  // namespace

ManualRunLoop::ManualRunLoop(double start) : ManualRunLoop(std::make_shared<ManualClock>(start)) {}

ManualRunLoop::ManualRunLoop(std::shared_ptr<ManualClock> clock) : RunLoop(clock), clock_(std::move(clock)) {
    auto& stack = testLoopStack();
    std::lock_guard lock(stack.mutex);
    stack.previous.push_back(gMainOverride.load());
    setMainForTesting(this);
}

ManualRunLoop::~ManualRunLoop() {
    auto& stack = testLoopStack();
    std::lock_guard lock(stack.mutex);
    setMainForTesting(stack.previous.back());
    stack.previous.pop_back();
}

}  // namespace vorn
