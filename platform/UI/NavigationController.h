// A stack of controllers with a navigation bar (title, back button, bar
// button items) and an optional toolbar: push, pop, pop to root, set the
// whole stack, animated by a slide or by a custom transition that the
// delegate gives.
//
//   auto nav = std::make_shared<NavigationController>(root);
//   nav->pushViewController(detail, true);
//   nav->popViewController(true);
//
// Only the top controller's view is in the window (after a transition ends).
// Changes asked for during a transition run after it, in order.
#pragma once

#include "UI/ViewController.h"

#include <deque>

namespace vorn::ui {

class NavigationBar;
class Toolbar;

enum class NavigationOperation { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
    virtual void didShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController&, NavigationOperation,
                                                                                   ViewController& /*from*/,
                                                                                   ViewController& /*to*/) {
        return nullptr;
    }
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    std::shared_ptr<ViewController> visibleViewController() const;
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    bool isTransitioning() const { return transitioning_; }

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    NavigationBar& navigationBar() const { return *bar_; }
    Toolbar& toolbar() const { return *toolbar_; }
    Rect contentFrame() const;  // where the top controller's view goes

    void loadView() override;
    void viewDidLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    unsigned supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const override;

    // From child controllers.
    void toolbarItemsDidChange(ViewController& controller);
    void updateBars();

protected:
    void forwardAppearance(bool begin, bool appearing, bool animated) override;

private:
    struct Pending {
        std::vector<std::shared_ptr<ViewController>> stack;
        bool animated;
        NavigationOperation operation;
    };
    void transition(std::vector<std::shared_ptr<ViewController>> stack, NavigationOperation operation, bool animated);
    void run(Pending pending);
    std::vector<std::shared_ptr<ViewController>> futureStack() const;
    void adoptStack();
    bool appeared() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<View> container_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    bool transitioning_ = false;
    std::deque<Pending> pending_;
};

}  // namespace vorn::ui
