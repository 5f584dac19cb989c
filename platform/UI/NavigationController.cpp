#include "UI/NavigationController.h"

#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/NavigationBar.h"
#include "UI/Screen.h"
#include "UI/UILog.h"

#include <algorithm>

namespace vorn::ui {

namespace {
constexpr double kPushDuration = 0.35;
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    // Adopted as a child on first use: no weak link to this exists yet.
    if (root) stack_.push_back(std::move(root));
}

void NavigationController::adoptStack() {
    for (auto& c : stack_)
        if (c->parentViewController().get() != this) {
            addChildViewController(c);
            c->setManagedAppearance(true);
        }
}

NavigationController::~NavigationController() = default;

void NavigationController::loadView() {
    adoptStack();
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::systemBackground());
    container_ = std::make_shared<View>(v->bounds());
    container_->setClipsToBounds(true);
    bar_ = std::make_shared<NavigationBar>();
    std::weak_ptr<ViewController> weak = weak_from_this();
    bar_->onBack = [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->popViewController(true);
    };
    toolbar_ = std::make_shared<Toolbar>();
    toolbar_->setHidden(toolbarHidden_);
    bar_->setHidden(barHidden_);
    v->addSubview(container_);
    v->addSubview(bar_);
    v->addSubview(toolbar_);
    setView(v);
    if (auto top = topViewController()) {
        auto tv = top->view();
        container_->addSubview(tv);
    }
    viewDidLayoutSubviews();
    updateBars();
}

Rect NavigationController::contentFrame() const { return container_ ? container_->bounds() : Rect(); }

void NavigationController::viewDidLayoutSubviews() {
    if (!container_) return;
    Rect b = view()->bounds();
    double top = barHidden_ ? 0 : NavigationBar::kHeight;
    double bottom = toolbarHidden_ ? 0 : Toolbar::kHeight;
    bar_->setFrame(Rect(0, 0, b.width(), NavigationBar::kHeight));
    toolbar_->setFrame(Rect(0, b.height() - Toolbar::kHeight, b.width(), Toolbar::kHeight));
    container_->setFrame(Rect(0, top, b.width(), std::max(0.0, b.height() - top - bottom)));
    if (!transitioning_)
        if (auto t = topViewController(); t && t->isViewLoaded()) t->view()->setFrame(container_->bounds());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
    if (isViewLoaded()) viewDidLayoutSubviews();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    if (toolbar_) toolbar_->setHidden(hidden);
    if (isViewLoaded()) viewDidLayoutSubviews();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::prefersStatusBarHidden() const {
    auto top = topViewController();
    return top && top->prefersStatusBarHidden();
}

void NavigationController::forwardAppearance(bool begin, bool appearing, bool animated) {
    if (transitioning_) return;
    auto top = topViewController();
    if (!top) return;
    if (begin) top->beginAppearanceTransition(appearing, animated);
    else top->endAppearanceTransition();
}

bool NavigationController::appeared() const { return appearanceState() == AppearanceState::Appeared; }

std::vector<std::shared_ptr<ViewController>> NavigationController::futureStack() const {
    return pending_.empty() ? stack_ : pending_.back().stack;
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller) return;
    auto stack = futureStack();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        uiLog().error("Pushing a controller that is already on the navigation stack is not supported");
        return;
    }
    stack.push_back(std::move(controller));
    transition(std::move(stack), NavigationOperation::Push, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    auto stack = futureStack();
    if (stack.size() <= 1) return nullptr;
    auto popped = stack.back();
    stack.pop_back();
    transition(std::move(stack), NavigationOperation::Pop, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    auto stack = futureStack();
    if (stack.size() <= 1) return {};
    std::vector<std::shared_ptr<ViewController>> popped(stack.begin() + 1, stack.end());
    stack.resize(1);
    transition(std::move(stack), NavigationOperation::Pop, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                       bool animated) {
    auto stack = futureStack();
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == stack.end() || it + 1 == stack.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    stack.erase(it + 1, stack.end());
    transition(std::move(stack), NavigationOperation::Pop, animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    if (controllers.empty()) return;
    auto old = futureStack();
    NavigationOperation op = NavigationOperation::Push;
    if (!old.empty() && std::find(controllers.begin(), controllers.end(), old.back()) != controllers.end() &&
        controllers.back() != old.back())
        op = NavigationOperation::Push;
    else if (!old.empty() && std::find(old.begin(), old.end(), controllers.back()) != old.end())
        op = NavigationOperation::Pop;
    transition(std::move(controllers), op, animated);
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> stack, NavigationOperation operation,
                                      bool animated) {
    Pending p{std::move(stack), animated, operation};
    if (transitioning_) {
        pending_.push_back(std::move(p));
        return;
    }
    run(std::move(p));
}

void NavigationController::run(Pending pending) {
    adoptStack();
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto oldStack = stack_;
    auto from = topViewController();
    auto to = pending.stack.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : oldStack)
        if (std::find(pending.stack.begin(), pending.stack.end(), c) == pending.stack.end()) removed.push_back(c);
    for (auto& c : pending.stack)
        if (std::find(oldStack.begin(), oldStack.end(), c) == oldStack.end()) {
            addChildViewController(c);
            c->setManagedAppearance(true);
        }
    stack_ = pending.stack;
    for (auto& c : removed) c->willMoveToParentViewController(nullptr);
    auto finishRemoval = [removed] {
        for (auto& c : removed) {
            c->setMovingFlags(false, false);
            c->removeFromParentViewController();
        }
    };
    if (!isViewLoaded() || from == to) {
        if (from && from != to && from->isViewLoaded()) from->view()->removeFromSuperview();
        if (isViewLoaded() && to && to->view()->superview() != container_) {
            to->view()->setFrame(container_->bounds());
            container_->addSubview(to->view());
        }
        finishRemoval();
        if (isViewLoaded()) updateBars();
        return;
    }
    bool forward = appeared();
    bool isPop = pending.operation == NavigationOperation::Pop;
    to->setMovingFlags(!isPop, false);
    if (from) from->setMovingFlags(false, isPop);
    if (forward) {
        if (from) from->beginAppearanceTransition(false, pending.animated);
        to->beginAppearanceTransition(true, pending.animated);
    }
    if (auto d = delegate_.lock()) d->willShowViewController(*this, *to, pending.animated);
    auto toView = to->view();
    Rect frame = container_->bounds();
    toView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    toView->setFrame(frame);
    if (isPop && from && from->isViewLoaded() && from->view()->superview() == container_)
        container_->insertSubview(toView, 0);
    else
        container_->addSubview(toView);
    updateBars();
    bool animated = pending.animated;
    auto done = [self, from, to, forward, animated, finishRemoval](bool) {
        if (from && from->isViewLoaded() && from != to) {
            from->view()->removeFromSuperview();
            from->view()->setFrame(self->container_->bounds());
        }
        if (forward) {
            if (from) from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        to->setMovingFlags(false, false);
        finishRemoval();
        self->transitioning_ = false;
        if (auto d = self->delegate_.lock()) d->didShowViewController(*self, *to, animated);
        if (!self->pending_.empty()) {
            Pending next = std::move(self->pending_.front());
            self->pending_.pop_front();
            self->run(std::move(next));
        }
    };
    std::shared_ptr<AnimatedTransitioning> custom;
    if (animated && from)
        if (auto d = delegate_.lock()) custom = d->animationControllerForOperation(*this, pending.operation, *from, *to);
    if (custom) {
        transitioning_ = true;
        auto context = std::make_shared<TransitionContext>(container_, from, to, frame, true, done);
        custom->animateTransition(context);
        return;
    }
    if (!animated || !from || !Animator::areAnimationsEnabled()) {
        done(true);
        return;
    }
    transitioning_ = true;
    double w = frame.width();
    auto fromView = from->view();
    toView->setFrame(frame.offset(isPop ? -w * 0.3 : w, 0));
    Animator::animate(
        kPushDuration,
        [&] {
            toView->setFrame(frame);
            fromView->setFrame(frame.offset(isPop ? w : -w * 0.3, 0));
        },
        done, 0, AnimationCurveEaseOut);
}

void NavigationController::updateBars() {
    if (!bar_) return;
    auto top = topViewController();
    if (!top) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto refresh = [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->updateBars();
    };
    auto& item = top->navigationItem();
    item.onChange = refresh;
    for (auto& i : item.leftBarButtonItems()) i->onChange = refresh;
    for (auto& i : item.rightBarButtonItems()) i->onChange = refresh;
    std::string title = item.title().empty() ? top->title() : item.title();
    std::string back = "Back";
    if (stack_.size() > 1) {
        auto& previous = stack_[stack_.size() - 2];
        auto& pitem = previous->navigationItem();
        if (pitem.backButtonTitle()) back = *pitem.backButtonTitle();
        else if (!pitem.title().empty()) back = pitem.title();
        else if (!previous->title().empty()) back = previous->title();
    }
    bar_->show(title, item.titleView(), back, stack_.size() > 1 && !item.hidesBackButton(), item.leftBarButtonItems(),
               item.rightBarButtonItems());
    for (auto& i : top->toolbarItems()) i->onChange = refresh;
    toolbar_->setItems(top->toolbarItems());
}

void NavigationController::toolbarItemsDidChange(ViewController& controller) {
    if (&controller == topViewController().get()) updateBars();
}

}  // namespace vorn::ui
