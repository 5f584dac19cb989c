// The time source of every timer, delayed call and timeout: seconds on a
// monotonic clock. Nothing reads the wall clock for timing; tests swap in a
// ManualClock and move it forward by hand.
#pragma once

#include <atomic>
#include <memory>

namespace vorn {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;  // monotonic seconds, arbitrary origin
    virtual bool isManual() const { return false; }

    static std::shared_ptr<Clock> system();  // CLOCK_MONOTONIC
};

// A clock that only moves when told to. Safe to read from any thread.
class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) {}
    double now() const override { return now_.load(); }
    bool isManual() const override { return true; }
    void advance(double seconds) { now_.store(now_.load() + seconds); }
    void set(double seconds) { now_.store(seconds); }

private:
    std::atomic<double> now_;
};

}  // namespace vorn
