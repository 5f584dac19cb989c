// Gesture recognizers: tap, long press, pan, pinch and rotation, fed with the
// touches of the view they are added to and of its subviews (touches that
// begin in a control stay with the control, except for pans). Every delay
// (a long press's duration, the gap between taps) runs on the main run loop's
// clock, so tests step it with TestRunLoop::advanceBy.
//
//   auto press = std::make_shared<LongPressGestureRecognizer>([](GestureRecognizer& g) {
//       if (g.state() == GestureState::Began) ...;
//   });
//   view->addGestureRecognizer(press);
//
// Main thread only. The action is called on each change of state to Began,
// Changed, Ended (= recognized, for discrete gestures) or Cancelled.
#pragma once

#include "Foundation/RunLoop.h"
#include "UI/View.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vorn::ui {

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureState GestureRecognized = GestureState::Ended;
const char* toString(GestureState state);

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    void addTarget(Action action);
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // This recognizer waits until `other` failed before it recognizes.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // Asked before leaving Possible; false makes the gesture fail.
    void setShouldBegin(std::function<bool(GestureRecognizer&)> shouldBegin) { shouldBegin_ = std::move(shouldBegin); }

    Point locationInView(const View* view) const;  // the centroid of the touches; nullptr: window
    std::size_t numberOfTouches() const { return touches_.size(); }
    Point locationOfTouch(std::size_t index, const View* view) const;  // by touch order; (0, 0) past the last

    // From the toolkit's event delivery.
    void handleTouchesBegan(const std::vector<Touch>& touches);
    void handleTouchesMoved(const std::vector<Touch>& touches);
    void handleTouchesEnded(const std::vector<Touch>& touches);
    void handleTouchesCancelled(const std::vector<Touch>& touches);
    virtual bool receivesTouchesAboveControls() const { return false; }
    void attach(View* view) { view_ = view; }

protected:
    virtual void touchesBegan(const std::vector<Touch>& touches) = 0;
    virtual void touchesMoved(const std::vector<Touch>& touches) = 0;
    virtual void touchesEnded(const std::vector<Touch>& touches) = 0;
    virtual void touchesCancelled(const std::vector<Touch>&) { setState(GestureState::Cancelled); }
    virtual void reset() {}
    void setState(GestureState state);
    static double distance(Point a, Point b);
    const std::map<int, Touch>& touches() const { return touches_; }
    RunLoop& loop() const { return RunLoop::main(); }

private:
    void fire();
    void otherDidFinish(GestureRecognizer& other);
    void resetIfFinished();
    // Takes the new positions of the touches this recognizer tracks; false when none of them is one.
    bool updateTrackedTouches(const std::vector<Touch>& touches);
    bool hasFinished() const {
        return state_ == GestureState::Failed || state_ == GestureState::Ended || state_ == GestureState::Cancelled;
    }

    View* view_ = nullptr;
    GestureState state_ = GestureState::Possible;
    std::vector<Action> actions_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::function<bool(GestureRecognizer&)> shouldBegin_;
    std::map<int, Touch> touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
    bool deferred_ = false;  // recognized, waiting for a recognizer that must fail
    GestureState deferredState_ = GestureState::Possible;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    double maximumTapInterval = 0.35;  // seconds between taps of a multiple tap
    double allowableMovement = 10;

protected:
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void reset() override;

private:
    int taps_ = 0;
    std::size_t maxTouches_ = 0;
    Point start_;
    TimerHandle gap_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    int numberOfTouchesRequired = 1;

protected:
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void reset() override;

private:
    Point start_;
    TimerHandle timer_;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::size_t minimumNumberOfTouches = 1;
    std::size_t maximumNumberOfTouches = 10;
    double hysteresis = 10;  // points moved before the pan begins
    bool receivesTouchesAboveControls() const override { return true; }

    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Where the touches were when they came down (valid from the first touch on); nullptr: window.
    Point startLocationInView(const View* view) const;
    Point velocityInView(const View* view) const;  // points per second of the run loop's clock

protected:
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void reset() override;

private:
    Point start_;
    Point last_;
    double lastTime_ = 0;
    Point velocity_;
};

// The base of two-finger gestures: a measure of the two touches (their
// distance, their angle) compared with its value when the second touch landed.
class TwoTouchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

protected:
    virtual double measure(Point a, Point b) const = 0;
    // The gesture's value from the start value and the current measure.
    virtual double combine(double base, double start, double now) const = 0;
    virtual bool begins(double value) const = 0;  // far enough from the start to begin
    double value_ = 0;
    double base_ = 0;
    double start_ = 0;
    double velocity_ = 0;
    double lastTime_ = 0;
    double resting_ = 0;  // the value with no gesture

    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void reset() override;
    void setValue(double value);

private:
    double current() const;
};

class PinchGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    explicit PinchGestureRecognizer(Action action = {}) : TwoTouchGestureRecognizer(std::move(action)) { value_ = base_ = resting_ = 1; }
    double scale() const { return value_; }
    void setScale(double scale) { setValue(scale); }
    double velocity() const { return velocity_; }  // scale per second

protected:
    double measure(Point a, Point b) const override { return distance(a, b); }
    double combine(double base, double start, double now) const override { return start > 0 ? base * now / start : base; }
    bool begins(double value) const override { return std::abs(value - 1) > 0.05; }
};

class RotationGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    using TwoTouchGestureRecognizer::TwoTouchGestureRecognizer;
    double rotation() const { return value_; }  // radians, clockwise positive
    void setRotation(double rotation) { setValue(rotation); }
    double velocity() const { return velocity_; }

protected:
    double measure(Point a, Point b) const override;
    double combine(double base, double start, double now) const override;
    bool begins(double value) const override { return std::abs(value) > 0.05; }
};

}  // namespace vorn::ui
