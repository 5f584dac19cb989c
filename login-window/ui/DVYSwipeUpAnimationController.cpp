#include "DVYSwipeUpAnimationController.h"

#include "UI/Screen.h"
#include "UI/Window.h"

#include <cmath>

using namespace vorn::ui;

namespace {
constexpr double kBottomEdge = 100;   // points from the bottom where a pan may start
constexpr double kThreshold = 100;    // points up to the threshold
constexpr double kResetDuration = 0.3;
const TimingCurve kEaseIn(0.42, 0, 1, 1);
}  // namespace

DVYSwipeUpAnimationController::~DVYSwipeUpAnimationController() {
    if (reset_) reset_->remove();
    if (auto view = contentView_.lock(); view && panGesture_) {
        view->removeGestureRecognizer(panGesture_.get());
        view->setTranslation({0, 0});
    }
    if (blackBottomView_) blackBottomView_->removeFromSuperview();
}

void DVYSwipeUpAnimationController::startTrackingSwipeUpGestureForView(const std::shared_ptr<View>& view,
                                                                       std::weak_ptr<DVYSwipeUpAnimationControllerDelegate> delegate) {
    contentView_ = view;
    std::weak_ptr<DVYSwipeUpAnimationController> weak = weak_from_this();
    panGesture_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handlePan(g);
    });
    panGesture_->setShouldBegin([weak](GestureRecognizer& g) {
        auto self = weak.lock();
        return self && self->gestureRecognizerShouldBegin(g);
    });
    panGesture_->setEnabled(enabled_);
    if (view) view->addGestureRecognizer(panGesture_);
    delegate_ = std::move(delegate);
}

void DVYSwipeUpAnimationController::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (panGesture_) panGesture_->setEnabled(enabled);
}

bool DVYSwipeUpAnimationController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) const {
    auto view = contentView_.lock();
    if (!view) return false;
    // Where the finger came down, not where it is once the pan has moved far enough to begin.
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    const Point touch = pan ? pan->startLocationInView(view.get()) : recognizer.locationInView(view.get());
    return touch.y >= view->frame().height() - kBottomEdge;
}

void DVYSwipeUpAnimationController::handlePan(GestureRecognizer& recognizer) {
    auto view = contentView_.lock();
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    if (!view || !pan) return;
    auto self = shared_from_this();  // a delegate may let the screen, and this tracker, go
    const GestureState state = recognizer.state();
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
        if (auto delegate = delegate_.lock()) delegate->swipeUpAnimationControllerSwipeGestureDidEnd(*this);
        resetTransition();
        return;
    }
    if (state == GestureState::Began) {
        if (auto delegate = delegate_.lock()) delegate->swipeUpAnimationControllerSwipeGestureDidBegin(*this);
    } else if (state != GestureState::Changed) {
        return;
    }
    const double progress = pan->translationInView(view.get()).y / -kThreshold;
    if (progress < 0) return;
    if (progress < 1) {
        updateTransitionProgress(progress);
        return;
    }
    // Off and on again ends this pan: its cancellation springs the view back.
    recognizer.setEnabled(false);
    recognizer.setEnabled(true);
    if (auto delegate = delegate_.lock()) delegate->swipeUpAnimationControllerSwipeGestureDidPassThreshold(*this);
    if (auto delegate = delegate_.lock()) delegate->swipeUpAnimationControllerSwipeGestureDidEnd(*this);
}

double DVYSwipeUpAnimationController::liftForProgress(double progress) { return 100 * progress / std::pow(3.0, progress); }

const std::shared_ptr<View>& DVYSwipeUpAnimationController::blackBottomView() {
    if (!blackBottomView_) {
        blackBottomView_ = std::make_shared<View>();
        blackBottomView_->setBackgroundColor(Color::black());
        blackBottomView_->setUserInteractionEnabled(false);
    }
    if (!blackBottomView_->superview())
        if (auto view = contentView_.lock())
            if (Window* window = view->window()) window->addSubview(blackBottomView_);
    return blackBottomView_;
}

void DVYSwipeUpAnimationController::updateTransitionProgress(double progress) {
    if (reset_) {
        auto running = std::move(reset_);
        running->remove();
    }
    applyLift(liftForProgress(progress));
}

void DVYSwipeUpAnimationController::applyLift(double lift) {
    lift_ = lift;
    if (auto view = contentView_.lock()) view->setTranslation({0, -lift});
    const Rect screen = Screen::main().bounds();
    blackBottomView()->setFrame(Rect(0, screen.height() - lift, screen.width(), lift));
}

void DVYSwipeUpAnimationController::resetTransition() {
    if (reset_) reset_->remove();
    std::weak_ptr<DVYSwipeUpAnimationController> weak = weak_from_this();
    reset_ = ValueAnimation::make(lift_, 0, kResetDuration, kEaseIn, [weak](double lift) {
        if (auto self = weak.lock()) self->applyLift(lift);
    });
    reset_->start();
}
