// A controller of one screen's view: loads it on first use, hears the
// appearance callbacks (once per transition, in order: will, then did),
// holds child controllers, presents others modally and is pushed on
// navigation stacks.
//
//   class HelloController : public ViewController {
//       void viewDidLoad() override { view()->addSubview(label_); }
//       void viewWillAppear(bool animated) override { ViewController::viewWillAppear(animated); ... }
//   };
//   window->setRootViewController(std::make_shared<NavigationController>(std::make_shared<HelloController>()));
//   controller->presentViewController(sheet, true, [] { ... });
//
// Appearance order: a push calls the old top's viewWillDisappear, the new
// one's viewWillAppear, then (after the animation) viewDidDisappear and
// viewDidAppear; a pop the reverse roles. A full-screen presentation makes
// the covered controller disappear; a form sheet, popover or alert does not.
// Children whose views are in the parent's view follow the parent.
// Main thread only. A presenter holds what it presents; the back links
// (parent, presenting) are weak.
#pragma once

#include "UI/Geometry.h"
#include "UI/NavigationItem.h"
#include "UI/TraitCollection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::ui {

class NavigationController;
class View;
class Window;
class ViewController;
class TransitionContext;

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, OverFullScreen = 5, Popover = 7 };
enum class ModalTransitionStyle { CoverVertical = 0, CrossDissolve = 2 };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
const char* toString(AppearanceState state);

// Custom transitions: how long, and how the views move.
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(const TransitionContext& context) = 0;
    // Must end with context->completeTransition(...), now or later (keep the pointer until then).
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
};

class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate() = default;
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController& /*presented*/,
                                                                                   ViewController& /*presenting*/) {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController& /*dismissed*/) {
        return nullptr;
    }
};

class TransitionContext {
public:
    TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                      Rect finalFrame, bool animated, std::function<void(bool)> done);
    View& containerView() const { return *container_; }
    std::shared_ptr<ViewController> fromViewController() const { return from_; }
    std::shared_ptr<ViewController> toViewController() const { return to_; }
    Rect finalFrame() const { return final_; }
    bool isAnimated() const { return animated_; }
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_; }

private:
    std::shared_ptr<View> container_;
    std::shared_ptr<ViewController> from_, to_;
    Rect final_;
    bool animated_;
    std::function<void(bool)> done_;
    bool completed_ = false;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Whether the controller may show while the device is locked: a controller
    // may answer for itself; the others answer the process-wide default, NO
    // unless the process turned it on (a login window's student session does).
    virtual bool canShowWhileLocked() const { return showsEveryControllerWhileLocked(); }
    static bool showsEveryControllerWhileLocked();
    static void setShowsEveryControllerWhileLocked(bool shows);

    // The view, made by loadView() and then viewDidLoad() on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    virtual void loadView();
    virtual void viewDidLoad() {}

    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void traitCollectionDidChange(const TraitCollection& /*previous*/) {}
    TraitCollection traitCollection() const;

    // Status bar and rotation hooks.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const { return true; }
    virtual void viewWillTransitionToSize(Size size);

    std::string title() const { return title_; }
    void setTitle(const std::string& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    NavigationController* navigationController() const;

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
    // Containers that call their children's appearance transitions themselves answer false.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    // Modal presentation.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size size) { preferredContentSize_ = size; }
    void setTransitioningDelegate(std::weak_ptr<TransitioningDelegate> delegate) { transitioningDelegate_ = std::move(delegate); }
    // A popover points at this view's rectangle.
    void setPopoverSource(std::weak_ptr<View> view, Rect rect) { popoverSource_ = std::move(view); popoverRect_ = rect; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingTo_; }
    bool isMovingFromParentViewController() const { return movingFrom_; }

    // Appearance transitions; containers call these for their children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    AppearanceState appearanceState() const { return appearance_; }

    // Used by the toolkit.
    void setParent(ViewController* parent);
    void setMovingFlags(bool to, bool from) { movingTo_ = to; movingFrom_ = from; }
    void setManagedAppearance(bool managed) { managedAppearance_ = managed; }
    bool hasManagedAppearance() const { return managedAppearance_; }
    void viewDidMoveToWindow(Window* window);
    std::shared_ptr<ViewController> rootAncestor();  // self when it has no parent
    std::vector<std::shared_ptr<View>> presentationViews() const { return presentationViews_; }

protected:
    // Passes an appearance transition on to the children; containers that
    // manage their children's appearance themselves override it.
    virtual void forwardAppearance(bool begin, bool appearing, bool animated);

private:
    void finishPresentation(bool animated, std::function<void()> completion);

    std::shared_ptr<View> view_;
    std::string title_;
    NavigationItem navigationItem_;
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> covered_;        // what a full-screen presentation hid
    std::vector<std::shared_ptr<View>> presentationViews_;  // dimming and container views of this presentation
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    Size preferredContentSize_;
    std::weak_ptr<TransitioningDelegate> transitioningDelegate_;
    std::weak_ptr<View> popoverSource_;
    Rect popoverRect_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    bool beingPresented_ = false, beingDismissed_ = false;
    bool movingTo_ = false, movingFrom_ = false;
    bool managedAppearance_ = false;
    bool loading_ = false;
    bool transitioning_ = false;
    friend class Window;
};

}  // namespace vorn::ui
