// An explicit animation of one number (a filter input, a layer value) from one
// value to another over a duration with a timing curve, stepped on the main
// run loop's clock; the duration is stretched by the process's animation drag
// coefficient, as BasicAnimation's is.
//
//   auto curl = ValueAnimation::make(0, 0.3, 0.45, TimingCurve(0, 0.75, 0.5, 1),
//                                    [view](double t) { view->setCurlTime(t); });
//   curl->onStop = [](ValueAnimation& a, bool finished) { ... };
//   curl->start();
//
// The setter is called with the value at each step and with the end value
// when it finishes; remove() stops it where it is (onStop with false). Main
// thread only; the animation keeps itself alive while it runs.
#pragma once

#include "UI/TimingCurve.h"

#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace vorn::ui {

class ValueAnimation : public std::enable_shared_from_this<ValueAnimation> {
public:
    using Setter = std::function<void(double)>;
    static std::shared_ptr<ValueAnimation> make(double from, double to, double duration, TimingCurve curve, Setter setter);
    ValueAnimation(double from, double to, double duration, TimingCurve curve, Setter setter);
    ~ValueAnimation();

    std::function<void(ValueAnimation&)> onStart;
    std::function<void(ValueAnimation&, bool finished)> onStop;

    double fromValue() const { return from_; }
    double toValue() const { return to_; }
    double duration() const { return duration_; }  // as given
    double effectiveDuration() const;              // times the drag coefficient
    bool isRunning() const { return running_; }
    double currentValue() const { return current_; }
    double valueAtFraction(double fraction) const;

    void start();
    void remove();

private:
    void step();
    void finish(bool finished);

    double from_, to_, duration_;
    TimingCurve curve_;
    Setter setter_;
    double current_;
    double startTime_ = 0;
    bool running_ = false;
    TimerHandle timer_;
    TimerHandle end_;
    std::shared_ptr<ValueAnimation> keepAlive_;
};

}  // namespace vorn::ui
