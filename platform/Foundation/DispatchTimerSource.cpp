#include "Foundation/DispatchTimerSource.h"

#include <cmath>
#include <mutex>

namespace vorn {

struct DispatchTimerSource::State {
    std::mutex mutex;
    std::shared_ptr<DispatchQueue> queue;
    Task handler;
    double due = kNever;       // on the main run loop's clock
    double interval = kNever;  // kNever: one-shot
    double leeway = 0;
    int suspendCount = 1;
    bool cancelled = false;
    std::uint64_t generation = 0;  // bumped by every change; stale fires are dropped
    TimerHandle pending;
};

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::make(std::shared_ptr<DispatchQueue> queue) {
    return std::make_shared<DispatchTimerSource>(std::move(queue));
}

DispatchTimerSource::DispatchTimerSource(std::shared_ptr<DispatchQueue> queue) : state_(std::make_shared<State>()) {
    state_->queue = std::move(queue);
}

DispatchTimerSource::~DispatchTimerSource() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    ++state_->generation;
    state_->pending.cancel();
}

void DispatchTimerSource::setEventHandler(Task handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

void DispatchTimerSource::setTimer(double start, double interval, double leeway) {
    std::lock_guard lock(state_->mutex);
    const double now = RunLoop::main().now();
    state_->due = std::isfinite(start) ? now + std::max(0.0, start) : kNever;
    state_->interval = (std::isfinite(interval) && interval > 0) ? interval : kNever;
    state_->leeway = leeway;
    armLocked();
}

void DispatchTimerSource::resume() {
    std::lock_guard lock(state_->mutex);
    if (state_->suspendCount > 0 && --state_->suspendCount == 0) armLocked();
}

void DispatchTimerSource::suspend() {
    std::lock_guard lock(state_->mutex);
    ++state_->suspendCount;
    armLocked();
}

void DispatchTimerSource::cancel() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    armLocked();
}

bool DispatchTimerSource::isSuspended() const {
    std::lock_guard lock(state_->mutex);
    return state_->suspendCount > 0;
}

bool DispatchTimerSource::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

double DispatchTimerSource::leeway() const {
    std::lock_guard lock(state_->mutex);
    return state_->leeway;
}

// Drops whatever was scheduled (also a fire already on the queue) and
// schedules the next due time when the source runs.
void DispatchTimerSource::armLocked() {
    ++state_->generation;
    scheduleLocked();
}

// Schedules the next due time under the current generation (a periodic
// re-arm keeps it, so a fire already handed to the queue still runs).
void DispatchTimerSource::scheduleLocked() {
    State& s = *state_;
    s.pending.cancel();
    s.pending = {};
    if (s.cancelled || s.suspendCount > 0 || !std::isfinite(s.due)) return;
    const std::uint64_t generation = s.generation;
    std::weak_ptr<DispatchTimerSource> weak = weak_from_this();
    const double delay = std::max(0.0, s.due - RunLoop::main().now());
    s.pending = RunLoop::main().after(delay, [weak, generation] {
        if (auto self = weak.lock()) self->fired(generation);
    });
}

// On the main run loop: hand the fire to the queue, and schedule the next one.
void DispatchTimerSource::fired(std::uint64_t generation) {
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(state_->mutex);
        State& s = *state_;
        if (generation != s.generation || s.cancelled || s.suspendCount > 0) return;
        queue = s.queue;
        if (std::isfinite(s.interval)) {
            // Fires missed while suspended or late come as one, as on the platform.
            // A due time a rounding error past now counts as now, as the run loop's advance takes it.
            const double now = RunLoop::main().now() + 1e-9;
            s.due += s.interval;
            if (s.due <= now) s.due += std::floor((now - s.due) / s.interval) * s.interval;
            while (s.due <= now) s.due += s.interval;
        } else {
            s.due = kNever;
        }
        scheduleLocked();
    }
    std::weak_ptr<State> weakState = state_;
    // The check on the queue discards a fire that a suspend overtook.
    auto deliver = [weakState, generation] {
        auto s = weakState.lock();
        if (!s) return;
        Task handler;
        {
            std::lock_guard lock(s->mutex);
            if (generation == s->generation && !s->cancelled && s->suspendCount == 0) handler = s->handler;
        }
        if (handler) handler();
    };
    if (queue) queue->async(std::move(deliver));
}

}  // namespace vorn
