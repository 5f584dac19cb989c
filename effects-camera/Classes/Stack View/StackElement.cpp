#include "StackElement.h"

#include "FNStackContainerView.h"

#include "UI/Animation.h"
#include "UI/BasicAnimation.h"
#include "UI/ImageView.h"

#include "Foundation/RunLoop.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace vorn;
using namespace vorn::ui;

namespace {

using S = StackElementState;

void sendToBack(View& view) {
    if (auto superview = view.superview()) superview->insertSubview(view.shared_from_this(), 0);
}

void bringToFront(View& view) {
    if (auto superview = view.superview()) superview->bringSubviewToFront(&view);
}

// The dimming filter: black over the inner view, as dark as multiplying by the dimming colour.
class DimFilterView : public View {
public:
    DimFilterView() {
        setUserInteractionEnabled(false);
        setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        setAccessibilityIdentifier("dimFilter");
    }
};

constexpr double kDimDarkness = 1 - 133.0 / 255.0;

}  // namespace

const char* toString(StackElementState state) {
    switch (state) {
    case S::InTransition: return "in transition";
    case S::Hidden: return "hidden";
    case S::FullSize: return "full size";
    case S::Dimmed: return "dimmed";
    case S::InStack: return "in stack";
    case S::OutOfStack: return "out of stack";
    case S::FadedOutUnderneath: return "faded out underneath";
    }
    return "unknown";
}

StackElement::StackElement(std::string item, StackElementState state)
    : item_(std::move(item)), previous_(state), current_(state), next_(state), target_(state) {}

StackElement::~StackElement() {
    if (dimAnimation_) dimAnimation_->onStop = nullptr;
}

std::shared_ptr<FNStackContainerView> StackElement::container() const {
    auto d = delegate_.lock();
    return d ? d->stackContainerView() : nullptr;
}

std::string StackElement::description() const {
    char text[512];
    std::snprintf(text, sizeof text, "<%s: %p, states: %li %li %li %li, item: %s>", "StackElement", static_cast<const void*>(this),
                  long(previous_), long(current_), long(next_), long(target_), item_.c_str());
    return text;
}

void StackElement::setTargetState(StackElementState state) {
    if (state == target_) return;
    auto old = target_;
    target_ = state;
    if (auto d = delegate_.lock()) d->stackElementTargetStateDidChange(*this, old, state);
}

void StackElement::setNextState(StackElementState state, bool animated) {
    if (state == next_) return;
    auto old = next_;
    next_ = state;
    if (state == previous_) previous_ = old;  // a turned-back transition swaps its ends
    if (animated) current_ = S::InTransition;
    switch (state) {
    case S::Hidden: hide(animated); break;
    case S::FullSize: showFullsize(animated); break;
    case S::Dimmed: showDimmed(animated); break;
    case S::InStack:
        if (old == S::FadedOutUnderneath)
            fadeInUnderneathStack(animated);
        else
            moveIntoStack(animated);
        break;
    case S::OutOfStack: moveOutFromStack(animated); break;
    case S::FadedOutUnderneath: fadeOutUnderneathStack(animated); break;
    case S::InTransition: break;
    }
    if (!animated) setCurrentState(state);
}

void StackElement::setCurrentState(StackElementState state) {
    if (state == current_) return;
    auto from = previous_;
    current_ = next_ = previous_ = state;
    auto self = shared_from_this();  // the controller may drop this element while told
    if (auto d = delegate_.lock()) d->stackElementCurrentStateDidChange(*this, from, state);
}

bool StackElement::isVisible() const { return !(current_ == S::Hidden || current_ == S::OutOfStack || current_ == S::FadedOutUnderneath); }

bool StackElement::isAnimating() const {
    if (current_ != S::InTransition) return false;
    bool betweenFullAndDimmed = (previous_ == S::Dimmed && next_ == S::FullSize) || (previous_ == S::FullSize && next_ == S::Dimmed);
    return !betweenFullAndDimmed;
}

// --- views -----------------------------------------------------------------------

std::shared_ptr<View> StackElement::innerViewCreateIfNeeded(bool create) {
    if (!itemView_ && create)
        if (auto d = delegate_.lock()) itemView_ = d->viewForStackElement(*this);
    return itemView_;
}

std::shared_ptr<StackShadowedView> StackElement::outerViewCreateIfNeeded(bool create) {
    if (shadowedView_ || !create) return shadowedView_;
    auto inner = innerViewCreateIfNeeded(true);
    auto d = delegate_.lock();
    if (!inner || !d) return nullptr;
    shadowedView_ = d->makeStackElementOuterView(inner->frame());
    if (auto superview = inner->superview()) {
        auto& siblings = superview->subviews();
        auto at = std::find(siblings.begin(), siblings.end(), inner);
        superview->insertSubview(shadowedView_, std::size_t(at - siblings.begin()));
    }
    inner->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    inner->setFrame(shadowedView_->bounds());
    shadowedView_->addSubview(inner);
    shadowedView_->setAlpha(inner->alpha());
    inner->setAlpha(1);
    shadowedView_->setPrintBorderWidth(current_ == S::FullSize || current_ == S::Dimmed ? 0 : kBorderOnStack);
    return shadowedView_;
}

void StackElement::removeOuterView() {
    auto outer = std::exchange(shadowedView_, nullptr);
    if (!outer) return;
    if (itemView_ && itemView_->superview() == outer) {
        if (auto superview = outer->superview()) {
            itemView_->setFrame(outer->cardFrame());
            superview->insertSubviewAbove(itemView_, outer.get());
        } else {
            itemView_->removeFromSuperview();
        }
    }
    if (auto c = container()) c->removeStackedView(outer.get());
    outer->removeFromSuperview();
}

void StackElement::removeInnerView() {
    auto inner = itemView_;
    if (inner)
        if (auto d = delegate_.lock()) d->stackElementWillRemoveView(*this, *inner);
    if (inner) inner->removeFromSuperview();
    itemView_.reset();
    removeOuterView();
}

void StackElement::removeView() {
    orientation_ = 0;
    if (current_ == S::FullSize) {
        removeDimmingFilter();
        removeOuterView();
    } else {
        removeInnerView();
    }
}

double StackElement::stackIndex() const {
    if (!shadowedView_) return isVisible() ? std::ldexp(1.0, 63) : -1;
    auto c = container();
    double sum = 0;
    const View* view = shadowedView_.get();
    while (true) {
        View* superview = view->parentView();
        if (!superview) break;
        const auto& siblings = superview->subviews();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == view) sum += double(i);
        if (superview == c.get()) break;
        sum /= siblings.empty() ? 10.0 : double(siblings.size());
        view = superview;
    }
    return sum;
}

// --- dimming -------------------------------------------------------------------

const Color& StackElement::dimmingColor() {
    static const Color color = Color::rgb(131 / 255.0, 133 / 255.0, 136 / 255.0);
    return color;
}

double StackElement::dimmingAmount() const { return dim_; }

void StackElement::applyDim(double amount) {
    dim_ = amount;
    if (dimFilter_) dimFilter_->setBackgroundColor(Color::rgb(0, 0, 0, kDimDarkness * amount));
}

void StackElement::setDimmed(bool dimmed) {
    if (item_.empty()) return;
    bool animated = isInAnimatedBlock();
    auto inner = innerViewCreateIfNeeded(dimmed);
    if (!inner) return;
    bool exists = bool(dimFilter_);
    if (dimmed || (animated && exists)) {
        if (!exists) {
            dimFilter_ = std::make_shared<DimFilterView>();
            dimFilter_->setFrame(inner->bounds());
            inner->addSubview(dimFilter_);
            inner->setUserInteractionEnabled(false);
            applyDim(dimmed && !animated ? 1 : 0);
        }
        if (animated) {
            if (dimAnimation_) dimAnimation_->remove();
            std::weak_ptr<StackElement> weak = weak_from_this();
            dimAnimation_ = ValueAnimation::make(dim_, dimmed ? 1 : 0, kTransitionDuration, TimingCurve::easeInEaseOut(),
                                                 [weak](double v) {
                                                     if (auto s = weak.lock()) s->applyDim(v);
                                                 });
            dimAnimation_->start();  // kept at its end
            if (!dimmingAnimationView_) {
                dimmingAnimationView_ = std::make_shared<View>(Rect(0, 0, 0, 0));
                dimmingAnimationView_->setAlpha(0);
                inner->addSubview(dimmingAnimationView_);
            }
            dimmingAnimationView_->setAlpha(dimmed ? 1 : 0);
            return;
        }
        if (dimAnimation_) dimAnimation_->remove();
        if (dimmed) {
            applyDim(1);
            return;
        }
    }
    if (dimAnimation_) dimAnimation_->remove();
    if (dimFilter_) dimFilter_->removeFromSuperview();
    dimFilter_.reset();
    dim_ = 0;
}

void StackElement::removeDimmingFilter() {
    if (dimAnimation_) dimAnimation_->remove();
    if (dimFilter_) dimFilter_->removeFromSuperview();
    dimFilter_.reset();
    dim_ = 0;
    if (itemView_) itemView_->setUserInteractionEnabled(true);
    if (dimmingAnimationView_) dimmingAnimationView_->removeFromSuperview();
    dimmingAnimationView_.reset();
}

// --- transforms ----------------------------------------------------------------

double StackElement::angleForOrientation(int orientation) {
    return double((orientation + 1) % 3 - 1) * kOrientationDegrees * std::numbers::pi / 180;
}

StackTransform StackElement::onStackTransform() const { return {angleForOrientation(orientation_), 0, 0}; }

StackTransform StackElement::offscreenTransform() const {
    StackTransform t = onStackTransform();
    auto c = container();
    auto d = delegate_.lock();
    if (!c || !d) return t;
    Rect b = c->bounds(), s = c->stackBounds();
    switch (d->transitionEdge()) {
    case StackEdge::Top: t.ty = b.minY() - s.maxY(); break;
    case StackEdge::Left: t.tx = b.minX() - s.maxX(); break;
    case StackEdge::Bottom: t.ty = b.maxY() - s.minY(); break;
    case StackEdge::Right: t.tx = b.maxX() - s.minX(); break;
    default: break;
    }
    return t;
}

// --- animation blocks ------------------------------------------------------------

void StackElement::runAnimationBlock(StackElementState state, double duration, bool beginsFromCurrentState, bool animated,
                                     const std::function<void()>& changes, std::function<void()> didStop) {
    double delay = std::exchange(blockDelay_, 0);
    double length = std::exchange(blockDuration_, -1);
    if (length < 0) length = duration;
    animationInfos_.push_back(animated);
    if (!animated) {
        changes();
        animationInfos_.pop_back();
        if (didStop) didStop();
        return;
    }
    std::uint64_t generation = ++blockGeneration_;
    if (length > 0) {
        Animator::animate(length, changes, {}, delay, beginsFromCurrentState ? AnimationBeginFromCurrentState : 0u);
    } else {
        // Nothing moves: the changes show when the delay is over.
        auto later = changes;
        RunLoop::main().after(delay, [weak = weak_from_this(), later, generation] {
            auto self = weak.lock();
            if (self && self->blockGeneration_ == generation) later();
        });
    }
    animationInfos_.pop_back();
    // The block ends on the run loop's clock, whether or not any view moved in it.
    RunLoop::main().after(delay + length, [weak = weak_from_this(), generation, state, didStop = std::move(didStop)] {
        auto self = weak.lock();
        if (!self || self->blockGeneration_ != generation) return;  // a later transition took over
        if (didStop) didStop();
        self->setCurrentState(state);
    });
}

// --- transitions ------------------------------------------------------------------

void StackElement::hide(bool animated) {
    auto outer = isVisible() ? outerViewCreateIfNeeded(true) : outerView();
    auto c = container();
    if (c && outer) c->removeStackedView(outer.get());
    bool visible = isVisible();
    auto d = delegate_.lock();
    if (visible && animated && d && d->stackIsTerminating()) {
        // The print vanishes once the full-size print has come up.
        setBlockDelay(kTransitionDuration);
        setBlockDuration(0);
    }
    runAnimationBlock(S::Hidden, kTransitionDuration, true, animated, [outer, visible] {
        if (visible && outer) outer->setAlpha(0);
    });
}

void StackElement::showDimmed(bool animated) {
    auto outer = outerViewCreateIfNeeded(true);
    auto c = container();
    if (!outer || !c) {
        runAnimationBlock(S::Dimmed, kTransitionDuration, true, animated, [] {});
        return;
    }
    c->setDefaultView(outer);
    bool visible = isVisible();
    if (!visible) {
        sendToBack(*outer);
        outer->setTransform(StackTransform::identity());
        outer->setAlpha(0);
        setDimmed(true);
    }
    bool wasFullSize = previous_ == S::FullSize;
    runAnimationBlock(S::Dimmed, kTransitionDuration, visible, animated, [this, outer, c, visible, wasFullSize] {
        if (!wasFullSize) c->sizeToFit(*outer);
        outer->setTransform(StackTransform::identity());
        outer->setAlpha(1);
        outer->setPrintBorderWidth(0);
        if (visible) setDimmed(true);
    });
}

void StackElement::moveIntoStack(bool animated) {
    auto outer = outerViewCreateIfNeeded(true);
    auto c = container();
    if (!outer || !c) {
        runAnimationBlock(S::InStack, kTransitionDuration, true, animated, [] {});
        return;
    }
    bool visible = isVisible();
    Rect stack = c->stackBounds();
    if (!visible) {
        bringToFront(*outer);
        outer->setTransform(StackTransform::identity());
        outer->setUntransformedFrame(stack);
        outer->setTransform(offscreenTransform());
        outer->setAlpha(1);
        setDimmed(false);
    }
    outer->setPrintBorderWidth(kBorderOnStack);
    c->addStackedView(outer);
    if (auto d = delegate_.lock()) setBlockDelay(d->stackElementDelayForAnimation(*this, 0));
    bool fromFullOrDimmed = previous_ == S::FullSize || previous_ == S::Dimmed;
    runAnimationBlock(S::InStack, kTransitionDuration, visible, animated, [this, outer, stack, visible, fromFullOrDimmed] {
        if (fromFullOrDimmed) outer->setUntransformedFrame(stack);
        outer->setTransform(onStackTransform());
        outer->setAlpha(1);
        if (visible) setDimmed(false);
    });
}

void StackElement::fadeInUnderneathStack(bool animated) {
    auto outer = outerViewCreateIfNeeded(true);
    auto c = container();
    if (outer && c) c->addStackedView(outer);
    bool fromCurrent = isVisible() && previous_ != S::FadedOutUnderneath;
    if (outer && !fromCurrent) {
        sendToBack(*outer);
        outer->setTransform(onStackTransform());
        outer->setAlpha(0);
        setDimmed(false);
    }
    runAnimationBlock(S::InStack, 0.05, fromCurrent, animated, [this, outer, fromCurrent] {
        if (!outer) return;
        outer->setTransform(onStackTransform());
        outer->setAlpha(1);
        if (fromCurrent) setDimmed(false);
    });
}

void StackElement::moveOutFromStack(bool animated) {
    auto outer = outerView();
    bool visible = isVisible();
    if (visible)
        if (auto d = delegate_.lock()) setBlockDelay(d->stackElementDelayForAnimation(*this, 1));
    runAnimationBlock(S::OutOfStack, kTransitionDuration, true, animated, [this, outer, visible] {
        if (!visible || !outer) return;
        outer->setTransform(offscreenTransform());
        outer->setAlpha(1);
        setDimmed(false);
    });
}

void StackElement::fadeOutUnderneathStack(bool animated) {
    auto outer = outerView();
    auto c = container();
    if (outer && c) c->removeStackedView(outer.get());
    bool visible = isVisible();
    runAnimationBlock(S::FadedOutUnderneath, 1.0, true, animated, [outer, visible] {
        if (visible && outer) outer->setAlpha(0);
    });
}

void StackElement::showFullsize(bool animated) {
    auto outer = outerView();
    auto c = container();
    if (c) c->setDefaultView(nullptr);
    auto d = delegate_.lock();
    bool terminating = d && d->stackIsTerminating();
    bool visible = isVisible();
    std::shared_ptr<View> temporaryView, rasterizedView;
    bool fromCurrent = false;
    bool undimInside = false;
    bool copied = false;
    if (terminating && visible && animated && outer) {
        auto superview = outer->superview();
        bool topmost = superview && superview->subviews().back() == outer;
        auto image = std::dynamic_pointer_cast<ImageView>(std::static_pointer_cast<View>(outer));
        if (!topmost && image && superview) {
            auto copy = std::make_shared<ImageView>(image->image(), outer->cardFrame());
            auto& siblings = superview->subviews();
            auto at = std::find(siblings.begin(), siblings.end(), std::static_pointer_cast<View>(outer));
            superview->insertSubview(copy, std::size_t(at - siblings.begin()));
            temporaryView = copy;
            copied = true;
        }
    }
    if (!copied && visible) {
        fromCurrent = true;
        undimInside = true;
    } else if (outer) {
        if (terminating) {
            bringToFront(*outer);
            rasterizedView = outer;  // drawn once while it moves
        } else {
            sendToBack(*outer);
        }
        outer->setTransform(StackTransform::identity());
        outer->setAlpha(0);
        setDimmed(false);
    }
    runAnimationBlock(
        S::FullSize, kTransitionDuration, fromCurrent, animated,
        [this, outer, undimInside] {
            if (!outer) return;
            outer->setTransform(StackTransform::identity());
            outer->setAlpha(1);
            outer->setPrintBorderWidth(0);
            if (undimInside) setDimmed(false);
        },
        [temporaryView] {
            if (temporaryView) temporaryView->removeFromSuperview();
        });
}
