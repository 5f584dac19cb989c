#include "UI/ViewController.h"

#include <atomic>

#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/GestureRecognizer.h"
#include "UI/NavigationController.h"
#include "UI/Screen.h"
#include "UI/UILog.h"
#include "UI/View.h"
#include "UI/Window.h"

#include <algorithm>

namespace vorn::ui {

namespace {
std::atomic<bool> gShowsEveryControllerWhileLocked{false};
}  // namespace

bool ViewController::showsEveryControllerWhileLocked() { return gShowsEveryControllerWhileLocked.load(); }
void ViewController::setShowsEveryControllerWhileLocked(bool shows) { gShowsEveryControllerWhileLocked = shows; }

namespace {
constexpr double kPresentationDuration = 0.3;
}

const char* toString(AppearanceState state) {
    switch (state) {
    case AppearanceState::Disappeared: return "disappeared";
    case AppearanceState::Appearing: return "appearing";
    case AppearanceState::Appeared: return "appeared";
    case AppearanceState::Disappearing: return "disappearing";
    }
    return "?";
}

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, Rect finalFrame, bool animated,
                                     std::function<void(bool)> done)
    : container_(std::move(container)), from_(std::move(from)), to_(std::move(to)), final_(finalFrame), animated_(animated),
      done_(std::move(done)) {}

void TransitionContext::completeTransition(bool didComplete) {
    if (completed_) return;
    completed_ = true;
    auto done = std::move(done_);
    if (done) done(didComplete);
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    if (view_) view_->setViewController(nullptr);
    for (auto& child : children_) child->parent_.reset();
}

std::shared_ptr<View> ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) ViewController::loadView();
        view_->setViewController(this);
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_) view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::systemBackground());
    setView(v);
}

TraitCollection ViewController::traitCollection() const {
    if (view_) return view_->traitCollection();
    return Application::hasShared() ? Application::shared().traitCollection() : TraitCollection{};
}

unsigned ViewController::supportedInterfaceOrientations() const { return OrientationMaskAll; }

void ViewController::viewWillTransitionToSize(Size size) {
    for (auto& child : children_) child->viewWillTransitionToSize(size);
    if (presented_) presented_->viewWillTransitionToSize(size);
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    if (navigationItem_.onChange) navigationItem_.onChange();
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    toolbarItems_ = std::move(items);
    if (auto* nav = navigationController()) nav->toolbarItemsDidChange(*this);
}

NavigationController* ViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto* nav = dynamic_cast<NavigationController*>(p.get())) return nav;
    return nullptr;
}

void ViewController::setParent(ViewController* parent) {
    if (parent) parent_ = parent->weak_from_this();
    else parent_.reset();
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->setParent(this);
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    auto keep = shared_from_this();
    std::erase(parent->children_, keep);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto v = shared_from_this();
    while (auto p = v->parent_.lock()) v = p;
    return v;
}

ViewController* ViewController::presentingViewController() const {
    if (auto p = presenting_.lock()) return p.get();
    if (auto parent = parent_.lock()) return parent->presentingViewController();
    return nullptr;
}

// --- appearance ---

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto keep = shared_from_this();
    if (appearing) {
        if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing) return;
        view();
        appearance_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing) return;
        appearance_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    forwardAppearance(true, appearing, animated);
}

void ViewController::endAppearanceTransition() {
    auto keep = shared_from_this();
    bool appearing;
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        appearing = true;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        appearing = false;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    forwardAppearance(false, appearing, appearanceAnimated_);
}

void ViewController::forwardAppearance(bool begin, bool appearing, bool animated) {
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    for (auto& child : std::vector(children_)) {
        if (child->managedAppearance_ || !child->view_ || !view_ || !child->view_->isDescendantOf(view_.get())) continue;
        if (begin) child->beginAppearanceTransition(appearing, animated);
        else child->endAppearanceTransition();
    }
}

void ViewController::viewDidMoveToWindow(Window* window) {
    auto parent = parent_.lock();
    if (!parent || managedAppearance_ || !parent->shouldAutomaticallyForwardAppearanceMethods()) return;
    if (parent->appearance_ != AppearanceState::Appeared) return;
    if (window && appearance_ != AppearanceState::Appeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!window && appearance_ == AppearanceState::Appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// --- modal presentation ---

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return;
    if (presented_ || transitioning_) {
        uiLog().error("Attempt to present a controller while %{public}s", presented_ ? "another is presented" : "a transition runs");
        return;
    }
    if (controller->presenting_.lock() || controller->parent_.lock()) {
        uiLog().error("Attempt to present a controller that is already presented or has a parent");
        return;
    }
    Window* window = view()->window();
    if (!window) window = Application::shared().keyWindow();
    if (!window) {
        uiLog().error("Attempt to present a controller from one whose view is not in a window");
        return;
    }
    auto keepWindow = std::static_pointer_cast<Window>(window->shared_from_this());
    Rect wb = window->bounds();
    ModalPresentationStyle style = controller->presentationStyle_;
    std::shared_ptr<ViewController> covered = style == ModalPresentationStyle::FullScreen ? rootAncestor() : nullptr;

    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->covered_ = covered;
    controller->beingPresented_ = true;
    transitioning_ = true;

    Rect final = wb;
    std::shared_ptr<View> dimming;
    auto content = controller->view();
    content->setAutoresizingMask(AutoresizingNone);
    Size preferred = controller->preferredContentSize_;
    switch (style) {
    case ModalPresentationStyle::FullScreen:
    case ModalPresentationStyle::OverFullScreen:
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        break;
    case ModalPresentationStyle::FormSheet:
    case ModalPresentationStyle::PageSheet: {
        Size s = style == ModalPresentationStyle::PageSheet ? Size{std::min(704.0, wb.width() - 40), wb.height() - 40}
                 : preferred.isEmpty()                      ? Size{540, 620}
                                                            : preferred;
        s = {std::min(s.width, wb.width() - 40), std::min(s.height, wb.height() - 40)};
        final = Rect(wb.midX() - s.width / 2, wb.midY() - s.height / 2, s.width, s.height);
        content->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                     AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
        content->setCornerRadius(12);
        content->setClipsToBounds(true);
        dimming = std::make_shared<View>(wb);
        dimming->setBackgroundColor(Color::dimming());
        break;
    }
    case ModalPresentationStyle::Popover: {
        Size s = preferred.isEmpty() ? Size{320, 400} : preferred;
        Rect source(wb.midX(), wb.midY() - s.height / 2, 0, 0);
        if (auto src = controller->popoverSource_.lock(); src && src->window() == window)
            source = src->convertRect(controller->popoverRect_.isEmpty() ? src->bounds() : controller->popoverRect_, nullptr);
        double x = std::clamp(source.midX() - s.width / 2, 10.0, std::max(10.0, wb.width() - s.width - 10));
        double y = source.maxY() + 8;
        if (y + s.height > wb.height() - 10) y = std::max(10.0, source.minY() - 8 - s.height);
        final = Rect(x, y, s.width, s.height);
        content->setCornerRadius(13);
        content->setClipsToBounds(true);
        content->setBorder(0.5, Color::separator());
        // A tap outside the popover dismisses it.
        dimming = std::make_shared<View>(wb);
        std::weak_ptr<ViewController> weakPresenter = weak_from_this();
        dimming->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakPresenter](GestureRecognizer&) {
            if (auto p = weakPresenter.lock()) p->dismissViewController(true);
        }));
        break;
    }
    }
    if (dimming) {
        dimming->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        window->addSubview(dimming);
        controller->presentationViews_.push_back(dimming);
    }
    controller->presentationViews_.push_back(content);
    if (covered) covered->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    auto self = shared_from_this();
    auto finish = [self, controller, covered, completion = std::move(completion)](bool) {
        self->transitioning_ = false;
        controller->beingPresented_ = false;
        controller->endAppearanceTransition();
        if (covered) {
            covered->endAppearanceTransition();
            covered->view()->setHidden(true);  // covered: out of the way, as if off the window
        }
        if (completion) completion();
    };

    std::shared_ptr<AnimatedTransitioning> custom;
    if (auto delegate = controller->transitioningDelegate_.lock())
        custom = delegate->animationControllerForPresented(*controller, *this);
    if (custom) {
        auto container = std::static_pointer_cast<View>(keepWindow);
        auto context = std::make_shared<TransitionContext>(container, rootAncestor(), controller, final, animated, finish);
        content->setFrame(final);
        window->addSubview(content);
        custom->animateTransition(context);
        return;
    }
    if (!animated || !Animator::areAnimationsEnabled()) {
        content->setFrame(final);
        window->addSubview(content);
        finish(true);
        return;
    }
    bool dissolve = controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve ||
                    style == ModalPresentationStyle::Popover || style == ModalPresentationStyle::OverFullScreen;
    if (dissolve) {
        content->setFrame(final);
        content->setAlpha(0);
    } else {
        content->setFrame(final.offset(0, wb.height() - final.y()));
    }
    if (dimming) dimming->setAlpha(0);
    window->addSubview(content);
    Animator::animate(
        kPresentationDuration,
        [&] {
            content->setFrame(final);
            content->setAlpha(1);
            if (dimming) dimming->setAlpha(1);
        },
        finish);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        if (auto presenter = presenting_.lock()) {
            presenter->dismissViewController(animated, std::move(completion));
            return;
        }
        if (auto parent = parent_.lock()) {
            parent->dismissViewController(animated, std::move(completion));
            return;
        }
        if (completion) completion();
        return;
    }
    if (transitioning_) {
        uiLog().error("Attempt to dismiss while a transition runs");
        return;
    }
    auto target = presented_;
    // What the presented controller itself presented goes first, at once.
    if (target->presented_) target->dismissViewController(false);
    finishPresentation(animated, std::move(completion));
}

void ViewController::finishPresentation(bool animated, std::function<void()> completion) {
    auto target = presented_;
    auto covered = target->covered_.lock();
    transitioning_ = true;
    target->beingDismissed_ = true;
    if (covered) {
        covered->view()->setHidden(false);
        covered->beginAppearanceTransition(true, animated);
    }
    target->beginAppearanceTransition(false, animated);
    auto self = shared_from_this();
    auto done = [self, target, covered, completion = std::move(completion)](bool) {
        for (auto& v : target->presentationViews_) v->removeFromSuperview();
        target->presentationViews_.clear();
        target->endAppearanceTransition();
        if (covered) covered->endAppearanceTransition();
        target->beingDismissed_ = false;
        target->presenting_.reset();
        target->covered_.reset();
        self->presented_.reset();
        self->transitioning_ = false;
        if (completion) completion();
    };
    auto content = target->view();
    Window* window = content->window();
    std::shared_ptr<AnimatedTransitioning> custom;
    if (auto delegate = target->transitioningDelegate_.lock()) custom = delegate->animationControllerForDismissed(*target);
    if (custom && window) {
        auto container = window->shared_from_this();
        auto context = std::make_shared<TransitionContext>(container, target, rootAncestor(), window->bounds(), animated, done);
        custom->animateTransition(context);
        return;
    }
    if (!animated || !window || !Animator::areAnimationsEnabled()) {
        done(true);
        return;
    }
    bool dissolve = target->transitionStyle_ == ModalTransitionStyle::CrossDissolve ||
                    target->presentationStyle_ == ModalPresentationStyle::Popover ||
                    target->presentationStyle_ == ModalPresentationStyle::OverFullScreen;
    Rect wb = window->bounds();
    auto views = target->presentationViews_;
    Animator::animate(
        kPresentationDuration,
        [&] {
            if (dissolve) content->setAlpha(0);
            else content->setFrame(content->frame().offset(0, wb.height() - content->frame().y()));
            for (auto& v : views)
                if (v != content) v->setAlpha(0);
        },
        done);
}

}  // namespace vorn::ui
