// An explicit animation of one view's opacity from one value to another over
// a duration with a timing curve, stepped on the main run loop's clock; the
// duration is stretched by the process's animation drag coefficient (slow
// animations for debugging: 10 makes a 0.7 s fade last 7 s).
//
//   auto fade = BasicAnimation::opacity(1, 0, 0.7, TimingCurve(0.24, 0.0, 0.86, 0.73));
//   fade->setDelegate(weakSelf);          // animationDidStart / animationDidStop(finished)
//   fade->addToView(curtain, "curtain");  // starts on the next pass of the run loop
//
// The view shows the animated value while it runs; the model value (alpha())
// is what the owner set. A second animation under the same key on the same
// view replaces the first, which stops unfinished. Main thread only.
#pragma once

#include "UI/TimingCurve.h"

#include "Foundation/RunLoop.h"

#include <memory>
#include <string>

namespace vorn::ui {

class View;
class BasicAnimation;

class BasicAnimationDelegate {
public:
    virtual ~BasicAnimationDelegate() = default;
    virtual void animationDidStart(BasicAnimation&) {}
    virtual void animationDidStop(BasicAnimation&, bool finished) = 0;
};

class BasicAnimation : public std::enable_shared_from_this<BasicAnimation> {
public:
    static double dragCoefficient();
    static void setDragCoefficient(double coefficient);  // 1 normally

    static std::shared_ptr<BasicAnimation> opacity(double from, double to, double duration, TimingCurve curve);
    BasicAnimation(double from, double to, double duration, TimingCurve curve);
    ~BasicAnimation();

    void setDelegate(std::weak_ptr<BasicAnimationDelegate> delegate) { delegate_ = std::move(delegate); }
    double duration() const { return duration_; }       // as given
    double effectiveDuration() const;                   // times the drag coefficient
    bool isRunning() const { return running_; }
    // The value at a fraction (0...1) of the duration, on the curve.
    double valueAtFraction(double fraction) const;

    void addToView(const std::shared_ptr<View>& view, const std::string& key);
    // Stops a running animation unfinished (the view shows its model value again).
    void remove();

private:
    void start();
    void step();
    void finish(bool finished);

    double from_, to_, duration_;
    TimingCurve curve_;
    std::weak_ptr<BasicAnimationDelegate> delegate_;
    std::weak_ptr<View> view_;
    std::string key_;
    double startTime_ = 0;
    bool running_ = false;
    bool ended_ = false;
    TimerHandle timer_;
};

}  // namespace vorn::ui
