// Explicit animations of a view's layer values, "position.y" (the centre's y
// in the superview) and "opacity", added to the view under a key and stepped
// on the main run loop's clock (TestRunLoop::advanceBy runs them). They change
// what the view shows, never its model values (frame(), alpha()).
//
//   auto lift = LayerKeyframeAnimation::make("position.y", {0, 0.5, 1}, {0, -30, 0});
//   lift->setDuration(4);
//   lift->setAdditive(true);                                  // added to the model value
//   lift->setBeginTime(LayerAnimation::currentMediaTime() + 4);  // 0: when added
//   lift->setValue("last", true);                             // any value the owner wants to read back
//   lift->setDelegate(weakSelf);                              // animationDidStop(animation, finished)
//   view->addAnimation(lift, "lift");
//   double shown = view->layerPresentationValue("position.y");
//
// An animation is removed from its view when it ends (finished = true) or when
// it is removed or replaced (finished = false); before its begin time it has no
// effect. Animations apply in the order they were added: one that is not
// additive sets the value, an additive one adds to it. Main thread only.
#pragma once

#include "Foundation/Value.h"
#include "UI/TimingCurve.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::ui {

class View;
class LayerAnimation;

class LayerAnimationDelegate {
public:
    virtual ~LayerAnimationDelegate() = default;
    virtual void animationDidStop(LayerAnimation& animation, bool finished) = 0;
};

class LayerAnimation {
public:
    explicit LayerAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    virtual ~LayerAnimation() = default;

    // The main run loop's clock, the time base of begin times.
    static double currentMediaTime();

    const std::string& keyPath() const { return keyPath_; }
    double beginTime() const { return beginTime_; }
    void setBeginTime(double time) { beginTime_ = time; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration > 0 ? duration : 0; }
    bool isAdditive() const { return additive_; }
    void setAdditive(bool additive) { additive_ = additive; }
    std::weak_ptr<LayerAnimationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LayerAnimationDelegate> delegate) { delegate_ = std::move(delegate); }
    void setValue(const std::string& key, Value value) { values_[key] = std::move(value); }
    std::optional<Value> value(const std::string& key) const;

    // The animated value at a fraction (0...1) of the duration.
    virtual double valueAtFraction(double fraction) const = 0;

private:
    std::string keyPath_;
    double beginTime_ = 0, duration_ = 0.25;
    bool additive_ = false;
    std::weak_ptr<LayerAnimationDelegate> delegate_;
    std::map<std::string, Value> values_;
};

// From one value to another on a timing curve.
class LayerBasicAnimation final : public LayerAnimation {
public:
    static std::shared_ptr<LayerBasicAnimation> make(std::string keyPath, double from, double to, double duration,
                                                     TimingCurve curve = TimingCurve::linear());
    LayerBasicAnimation(std::string keyPath, double from, double to, TimingCurve curve)
        : LayerAnimation(std::move(keyPath)), from_(from), to_(to), curve_(curve) {}
    double fromValue() const { return from_; }
    double toValue() const { return to_; }
    double valueAtFraction(double fraction) const override;

private:
    double from_, to_;
    TimingCurve curve_;
};

enum class KeyframeCalculationMode { Linear, Cubic };

// Through values at key times (fractions of the duration, rising from 0 to 1):
// straight lines between them, or a smooth Catmull-Rom curve through them (cubic).
class LayerKeyframeAnimation final : public LayerAnimation {
public:
    static std::shared_ptr<LayerKeyframeAnimation> make(std::string keyPath, std::vector<double> keyTimes, std::vector<double> values,
                                                        KeyframeCalculationMode mode = KeyframeCalculationMode::Cubic);
    LayerKeyframeAnimation(std::string keyPath, std::vector<double> keyTimes, std::vector<double> values, KeyframeCalculationMode mode);
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    const std::vector<double>& values() const { return values_; }
    KeyframeCalculationMode calculationMode() const { return mode_; }
    double valueAtFraction(double fraction) const override;

private:
    std::vector<double> keyTimes_, values_;
    KeyframeCalculationMode mode_;
};

// The toolkit's stepping of layer animations (used by View).
class LayerAnimationEngine {
public:
    static void viewWillBeDestroyed(View& view);
    static void track(View& view);
    static void apply(View& view, double now);
};

}  // namespace vorn::ui
