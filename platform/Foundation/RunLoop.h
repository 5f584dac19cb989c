// The run loop of a thread: posted tasks, timers and file-descriptor watches,
// built on epoll with an eventfd for wake-ups and a timerfd for the next timer.
// One main run loop per process holds all daemon and UI state.
//
//   auto& loop = RunLoop::main();
//   TimerHandle t = loop.after(1.0, [] { ... });   // on the loop's Clock
//   t.cancel();                                     // never fires
//   loop.post([] { ... });                          // from any thread
//   loop.run();                                     // until stop()
//
// Tasks, timers and watch callbacks run on the loop's thread, in due order;
// timers due at the same time run in the order they were scheduled. post(),
// after() and cancel() may be called from any thread.
#pragma once

#include "Foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

using Task = std::function<void()>;
class RunLoopImpl;

// A scheduled timer or delayed call. Copies refer to the same timer; dropping
// the handle does not cancel it.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();           // idempotent; safe after the timer fired or the loop died
    bool isValid() const;    // scheduled and neither fired (one-shot), cancelled nor dead
    explicit operator bool() const { return isValid(); }

private:
    friend class RunLoop;
    TimerHandle(std::weak_ptr<RunLoopImpl> loop, std::uint64_t id) : loop_(std::move(loop)), id_(id) {}
    std::weak_ptr<RunLoopImpl> loop_;
    std::uint64_t id_ = 0;
};

// A watched file descriptor; cancel() (or destruction of the last copy being
// irrelevant: like timers, dropping does not cancel) stops the callbacks.
class WatchHandle {
public:
    WatchHandle() = default;
    void cancel();
    bool isValid() const;

private:
    friend class RunLoop;
    WatchHandle(std::weak_ptr<RunLoopImpl> loop, std::uint64_t id) : loop_(std::move(loop)), id_(id) {}
    std::weak_ptr<RunLoopImpl> loop_;
    std::uint64_t id_ = 0;
};

enum class WatchEvents : std::uint32_t { Readable = 1, Writable = 2, ReadWrite = 3 };
// A hang-up or error is reported as every event the watch asked for, so the
// owner's read or write sees the end.
constexpr bool contains(WatchEvents set, WatchEvents events) {
    return (std::uint32_t(set) & std::uint32_t(events)) == std::uint32_t(events);
}

class RunLoop {
public:
    explicit RunLoop(std::shared_ptr<Clock> clock = Clock::system());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main run loop, bound to the thread that first asks for it
    // (normally main()). A TestRunLoop replaces it for the test's lifetime.
    static RunLoop& main();
    static bool isMainThread();
    // The loop currently running on this thread, or nullptr.
    static RunLoop* current();

    Clock& clock() const;
    std::shared_ptr<Clock> sharedClock() const;
    double now() const { return clock().now(); }

    void post(Task task);
    TimerHandle after(double seconds, Task task);
    TimerHandle every(double interval, Task task, double firstDelay = -1);  // firstDelay < 0: interval

    // Calls `callback(events)` on this loop whenever fd is ready. The fd is not owned.
    WatchHandle watch(int fd, WatchEvents events, std::function<void(WatchEvents ready)> callback);

    void run();   // until stop()
    void stop();  // from any thread; a stop() that comes before run() ends that run() at once
    // Runs what is ready, waiting at most `timeoutSeconds` of real time for
    // something to become ready (negative: no wait); returns whether anything ran.
    bool runOnce(double timeoutSeconds);
    // Runs until `done()` is true or `maxRealSeconds` of real time passed (for
    // tests that wait on other processes or sockets); returns done().
    bool runUntil(const std::function<bool()>& done, double maxRealSeconds);

    bool isCurrentThread() const;

    // The loop's epoll descriptor: readable whenever a posted task, a due
    // system-clock timer or a watched descriptor is ready. Another event loop
    // (the UI toolkit's) watches it and calls runOnce(-1) to serve this loop,
    // also each time before it blocks: a timer scheduled on the loop's own
    // thread arms the timerfd only inside a pass.
    int pollDescriptor() const;

    // Used by TestRunLoop: run every timer due within `seconds` of the
    // (manual) clock, advancing it to each due time in order.
    void advanceBy(double seconds);
    void runUntilIdle();  // posted tasks, due timers and ready fds, until none is left
    // The clock time of the earliest scheduled timer, if any.
    std::optional<double> nextTimerDue() const;

protected:
    static void setMainForTesting(RunLoop* loop);  // nullptr restores the process main loop

private:
    std::shared_ptr<RunLoopImpl> impl_;
};

}  // namespace vorn
