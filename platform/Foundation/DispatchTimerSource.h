// A timer source: a one-shot or repeating timer that runs its handler on a
// dispatch queue. Its due times are kept on the main run loop's clock, so a
// test (or a replay host) on a ManualClock fires it by advancing the clock.
//
//   auto timer = DispatchTimerSource::make(queue);
//   timer->setEventHandler([] { ... });
//   timer->setTimer(0.2, DispatchTimerSource::kNever, 0.0001);   // once, 200 ms from now
//   timer->resume();                                             // created suspended
//   timer->suspend();   // a fire already queued on `queue` is discarded
//
// Like the platform's timer sources it starts suspended; suspend() and
// resume() nest. A suspended timer keeps its due time and fires at once on
// resume when that time has passed. The leeway is kept but not used: fires
// come at their due time. cancel() stops it for good. Thread-safe.
#pragma once

#include "Foundation/DispatchQueue.h"

#include <limits>
#include <memory>

namespace vorn {

class DispatchTimerSource : public std::enable_shared_from_this<DispatchTimerSource> {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    static std::shared_ptr<DispatchTimerSource> make(std::shared_ptr<DispatchQueue> queue);
    ~DispatchTimerSource();

    void setEventHandler(Task handler);
    // First fire `start` seconds from now (kNever: not at all), then every
    // `interval` seconds (kNever or <= 0: once).
    void setTimer(double start, double interval, double leeway = 0);
    void resume();
    void suspend();
    void cancel();

    bool isSuspended() const;
    bool isCancelled() const;
    double leeway() const;

    explicit DispatchTimerSource(std::shared_ptr<DispatchQueue> queue);  // use make()

private:
    struct State;
    void armLocked();
    void scheduleLocked();
    void fired(std::uint64_t generation);
    std::shared_ptr<State> state_;
};

}  // namespace vorn
