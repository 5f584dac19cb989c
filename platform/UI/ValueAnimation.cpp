#include "UI/ValueAnimation.h"

#include "UI/BasicAnimation.h"

#include <algorithm>

namespace vorn::ui {

std::shared_ptr<ValueAnimation> ValueAnimation::make(double from, double to, double duration, TimingCurve curve,
                                                     Setter setter) {
    return std::make_shared<ValueAnimation>(from, to, duration, curve, std::move(setter));
}

ValueAnimation::ValueAnimation(double from, double to, double duration, TimingCurve curve, Setter setter)
    : from_(from), to_(to), duration_(duration), curve_(curve), setter_(std::move(setter)), current_(from) {}

ValueAnimation::~ValueAnimation() {
    timer_.cancel();
    end_.cancel();
}

double ValueAnimation::effectiveDuration() const { return duration_ * BasicAnimation::dragCoefficient(); }

double ValueAnimation::valueAtFraction(double fraction) const {
    return from_ + (to_ - from_) * curve_.valueAt(std::clamp(fraction, 0.0, 1.0));
}

void ValueAnimation::start() {
    if (running_) return;
    running_ = true;
    keepAlive_ = shared_from_this();
    startTime_ = RunLoop::main().now();
    current_ = from_;
    if (setter_) setter_(current_);
    if (onStart) onStart(*this);
    if (!running_) return;
    if (effectiveDuration() <= 0) {
        finish(true);
        return;
    }
    std::weak_ptr<ValueAnimation> weak = weak_from_this();
    timer_ = RunLoop::main().every(1.0 / 60.0, [weak] {
        if (auto self = weak.lock()) self->step();
    });
    // It ends at its duration exactly, not at the next step after it.
    end_ = RunLoop::main().after(effectiveDuration(), [weak] {
        if (auto self = weak.lock(); self && self->running_) self->finish(true);
    });
}

void ValueAnimation::step() {
    double t = (RunLoop::main().now() - startTime_) / effectiveDuration();
    if (t >= 1) {
        finish(true);
        return;
    }
    current_ = valueAtFraction(t);
    if (setter_) setter_(current_);
}

void ValueAnimation::remove() {
    if (running_) finish(false);
}

void ValueAnimation::finish(bool finished) {
    timer_.cancel();
    end_.cancel();
    running_ = false;
    if (finished) {
        current_ = to_;
        if (setter_) setter_(current_);
    }
    auto self = std::move(keepAlive_);
    if (onStop) onStop(*this, finished);
}

}  // namespace vorn::ui
