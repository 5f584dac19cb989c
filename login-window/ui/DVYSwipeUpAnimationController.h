// Turns a pan that starts in the bottom 100 points of a view into a lift of
// that view and, at 100 points up, one threshold event. The lift eases off as
// the finger goes on (100·p / 3^p points at progress p, at most about 33.5);
// a black strip in the window fills the gap under the lifted view. Releasing,
// or passing the threshold, springs the view back over 0.3 s.
//
//   auto tracker = std::make_shared<DVYSwipeUpAnimationController>();
//   tracker->startTrackingSwipeUpGestureForView(welcomeView, screen);   // screen: the delegate
//   tracker->setEnabled(false);                                         // while nothing may start
//
// Main thread.
#pragma once

#include "UI/GestureRecognizer.h"
#include "UI/ValueAnimation.h"
#include "UI/View.h"

#include <memory>

class DVYSwipeUpAnimationController;

class DVYSwipeUpAnimationControllerDelegate {
public:
    virtual ~DVYSwipeUpAnimationControllerDelegate() = default;
    virtual void swipeUpAnimationControllerSwipeGestureDidPassThreshold(DVYSwipeUpAnimationController& controller) = 0;
    virtual void swipeUpAnimationControllerSwipeGestureDidBegin(DVYSwipeUpAnimationController&) {}
    virtual void swipeUpAnimationControllerSwipeGestureDidEnd(DVYSwipeUpAnimationController&) {}
};

class DVYSwipeUpAnimationController : public std::enable_shared_from_this<DVYSwipeUpAnimationController> {
public:
    DVYSwipeUpAnimationController() = default;
    ~DVYSwipeUpAnimationController();

    void startTrackingSwipeUpGestureForView(const std::shared_ptr<vorn::ui::View>& view,
                                            std::weak_ptr<DVYSwipeUpAnimationControllerDelegate> delegate);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::shared_ptr<vorn::ui::View> contentView() const { return contentView_.lock(); }
    // The strip under the lifted view, made on first use in the content view's window.
    const std::shared_ptr<vorn::ui::View>& blackBottomView();
    const std::shared_ptr<vorn::ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    // The lift L for a progress p (0 at rest, 1 at the threshold).
    static double liftForProgress(double progress);
    double currentLift() const { return lift_; }

    void handlePan(vorn::ui::GestureRecognizer& recognizer);
    bool gestureRecognizerShouldBegin(vorn::ui::GestureRecognizer& recognizer) const;

private:
    void updateTransitionProgress(double progress);
    void applyLift(double lift);
    void resetTransition();

    std::weak_ptr<vorn::ui::View> contentView_;
    std::shared_ptr<vorn::ui::View> blackBottomView_;
    std::shared_ptr<vorn::ui::PanGestureRecognizer> panGesture_;
    std::weak_ptr<DVYSwipeUpAnimationControllerDelegate> delegate_;
    bool enabled_ = true;
    double lift_ = 0;
    std::shared_ptr<vorn::ui::ValueAnimation> reset_;
};
