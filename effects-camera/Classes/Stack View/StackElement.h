// One print of the stack view: the item, its own view (the inner view, from
// the controller) inside a StackShadowedView (the outer view, white border and
// shadow), and the transitions between the element states with their
// animations. The controller (StackElementDelegate) says where the element
// goes next; the element tells it when it settles.
//
//   auto e = std::make_shared<StackElement>(uuid, StackElementState::Hidden);
//   e->setDelegate(controller);
//   e->setTargetState(StackElementState::InStack);          // the controller's wish
//   e->setNextState(StackElementState::InStack, true);      // flies onto the pile, 0.35 s
//
// Main thread only. While an animated transition runs the current state is
// InTransition (0); a new transition replaces a running one.
#pragma once

#include "StackShadowedView.h"

#include "UI/ValueAnimation.h"
#include "UI/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FNStackContainerView;
class StackElement;

enum class StackElementState : std::int64_t {
    InTransition = 0,
    Hidden = 1,
    FullSize = 2,
    Dimmed = 3,
    InStack = 4,
    OutOfStack = 5,
    FadedOutUnderneath = 6,
};
const char* toString(StackElementState state);

// Rectangle-edge bits: where prints fly in from and out to.
namespace StackEdge {
inline constexpr std::uint64_t Top = 1, Left = 2, Bottom = 4, Right = 8;
}

class StackElementDelegate {
public:
    virtual ~StackElementDelegate() = default;
    virtual std::shared_ptr<FNStackContainerView> stackContainerView() = 0;
    virtual bool stackIsTerminating() = 0;
    virtual std::shared_ptr<vorn::ui::View> viewForStackElement(StackElement& element) = 0;
    // The outer view's class: a factory of it.
    virtual std::shared_ptr<StackShadowedView> makeStackElementOuterView(const vorn::ui::Rect& frame) = 0;
    virtual std::uint64_t transitionEdge() = 0;
    virtual void stackElementWillRemoveView(StackElement& element, vorn::ui::View& view) = 0;
    virtual void stackElementCurrentStateDidChange(StackElement& element, StackElementState from, StackElementState to) = 0;
    virtual void stackElementTargetStateDidChange(StackElement& element, StackElementState from, StackElementState to) = 0;
    virtual double stackElementDelayForAnimation(StackElement& element, int animation) = 0;  // 0 fly-in, 1 fly-out
};

class StackElement : public std::enable_shared_from_this<StackElement> {
public:
    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kBorderOnStack = 15;
    static constexpr double kOrientationDegrees = 1.5;

    StackElement(std::string item, StackElementState state);
    ~StackElement();

    void setDelegate(std::weak_ptr<StackElementDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& item() const { return item_; }
    StackElementState previousState() const { return previous_; }
    StackElementState currentState() const { return current_; }
    StackElementState nextState() const { return next_; }
    StackElementState targetState() const { return target_; }
    void setTargetState(StackElementState state);
    void setNextState(StackElementState state, bool animated = false);
    void setCurrentState(StackElementState state);
    StackElementState state() const { return current_ == StackElementState::InTransition ? previous_ : current_; }
    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    bool isVisible() const;
    bool isAnimating() const;
    std::string description() const;

    std::shared_ptr<vorn::ui::View> innerView() const { return itemView_; }
    std::shared_ptr<vorn::ui::View> innerViewCreateIfNeeded(bool create);
    std::shared_ptr<StackShadowedView> outerView() const { return shadowedView_; }
    std::shared_ptr<StackShadowedView> outerViewCreateIfNeeded(bool create);
    void removeOuterView();
    void removeInnerView();
    void removeView();
    // The z-order key: 2^63 (visible) or -1 without an outer view.
    double stackIndex() const;

    // Dimming: a multiply-colour filter ("dimFilter") on the inner view.
    static const vorn::ui::Color& dimmingColor();
    void setDimmed(bool dimmed);
    void removeDimmingFilter();
    bool hasDimmingFilter() const { return bool(dimFilter_); }
    double dimmingAmount() const;  // 0 white ... 1 the dimming colour, as on screen
    bool isDimmingAnimating() const { return dimAnimation_ && dimAnimation_->isRunning(); }

    // Transforms.
    static StackTransform fullsizeTransform() { return StackTransform::identity(); }
    StackTransform onStackTransform() const;
    StackTransform offscreenTransform() const;
    static double angleForOrientation(int orientation);

    // Animation blocks: the view changes `changes` makes are animated as one block
    // ending in `state`, or applied at once when not animated.
    void runAnimationBlock(StackElementState state, double duration, bool beginsFromCurrentState, bool animated,
                           const std::function<void()>& changes, std::function<void()> didStop = {});
    bool isInAnimatedBlock() const { return !animationInfos_.empty() && animationInfos_.back(); }
    void setBlockDelay(double delay) { blockDelay_ = delay; }
    void setBlockDuration(double duration) { blockDuration_ = duration; }

private:
    void hide(bool animated);
    void showFullsize(bool animated);
    void showDimmed(bool animated);
    void moveIntoStack(bool animated);
    void fadeInUnderneathStack(bool animated);
    void moveOutFromStack(bool animated);
    void fadeOutUnderneathStack(bool animated);
    std::shared_ptr<FNStackContainerView> container() const;
    void applyDim(double amount);

    std::weak_ptr<StackElementDelegate> delegate_;
    std::string item_;
    std::shared_ptr<vorn::ui::View> itemView_;
    std::shared_ptr<StackShadowedView> shadowedView_;
    std::shared_ptr<vorn::ui::View> dimmingAnimationView_;
    std::shared_ptr<vorn::ui::View> dimFilter_;
    std::shared_ptr<vorn::ui::ValueAnimation> dimAnimation_;
    double dim_ = 0;
    std::vector<bool> animationInfos_;  // the "animated" entry of each open block
    StackElementState previous_, current_, next_, target_;
    int orientation_ = 0;
    double blockDelay_ = 0, blockDuration_ = -1;
    std::uint64_t blockGeneration_ = 0;
};
