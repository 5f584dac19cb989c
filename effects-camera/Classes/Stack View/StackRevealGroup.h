// Uncovers a print in the middle of the pile: the prints above it are gathered
// into one view, which curls up like a page (a page-curl filter, "pageCurl")
// and back down. States: 0 idle, 1 curling up, 2 curling back, 3 finished.
//
//   auto group = std::make_shared<StackRevealGroup>(elementsAbove);   // bottom first
//   group->setDelegate(controller);
//   group->beginRevealAnimation();   // 0.45 s up, then back as long as it went up
//
// Main thread only. finish() acts once; the group stays alive through its
// delegate's stackRevealGroupDidFinish.
#pragma once

#include "StackElement.h"

#include "UI/ValueAnimation.h"
#include "UI/View.h"

#include <memory>
#include <vector>

class FNStackContainerView;
class StackRevealGroup;

class StackRevealGroupDelegate {
public:
    virtual ~StackRevealGroupDelegate() = default;
    virtual std::shared_ptr<FNStackContainerView> stackContainerView() = 0;
    virtual void stackRevealGroupDidReveal(StackRevealGroup&) {}
    virtual void stackRevealGroupDidFinish(StackRevealGroup&) {}
};

// The page-curl filter's inputs, drawn over the group's prints.
class StackPageCurlView : public vorn::ui::View {
public:
    StackPageCurlView();
    double inputRadius = 100;
    double inputAngle = 0;  // radians
    double inputTime = 0;   // 0 flat ... 0.3 at the top of the reveal
    vorn::ui::Rect inputShadowBounds;
    void setInputTime(double time);
    void draw(QPainter& painter) override;
};

class StackRevealGroup : public std::enable_shared_from_this<StackRevealGroup> {
public:
    enum State : std::uint64_t { Idle = 0, CurlingUp = 1, CurlingBack = 2, Finished = 3 };
    static constexpr double kRevealDuration = 0.45;
    static constexpr double kRevealTime = 0.3;
    static constexpr double kMinimumDragCoefficient = 0.001;

    explicit StackRevealGroup(std::vector<std::shared_ptr<StackElement>> elements);
    ~StackRevealGroup();

    void setDelegate(std::weak_ptr<StackRevealGroupDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<StackRevealGroupDelegate> delegate() const { return delegate_; }
    std::uint64_t transitionEdge() const { return transitionEdge_; }
    void setTransitionEdge(std::uint64_t edge) { transitionEdge_ = edge; }
    State state() const { return state_; }
    bool isRevealing() const { return state_ == Idle || state_ == CurlingUp; }
    const std::vector<std::shared_ptr<StackElement>>& stackElements() const { return elements_; }

    std::shared_ptr<vorn::ui::View> view();
    void removeView();
    void beginRevealAnimation();
    void cancel(bool animated);
    void finish();
    bool containsStackElement(const StackElement& element, bool* isTopElement = nullptr) const;
    void removeStackElement(const StackElement& element);

    // The curl as it is drawn (tests and snapshots).
    const std::shared_ptr<StackPageCurlView>& pageCurl() const { return curl_; }
    const std::shared_ptr<vorn::ui::ValueAnimation>& revealAnimation() const { return reveal_; }
    // D, the reveal's duration times the drag coefficient (kept above 0.001).
    static double revealDuration();

private:
    void animationDidStop(vorn::ui::ValueAnimation& animation);
    void moveOut(const StackElement& element);

    std::weak_ptr<StackRevealGroupDelegate> delegate_;
    std::shared_ptr<vorn::ui::View> view_;
    std::vector<std::shared_ptr<StackElement>> elements_;
    State state_ = Idle;
    double revealBeginTime_ = 0;
    std::uint64_t transitionEdge_ = StackEdge::Left;
    std::shared_ptr<StackPageCurlView> curl_;
    std::shared_ptr<vorn::ui::ValueAnimation> reveal_;
};
