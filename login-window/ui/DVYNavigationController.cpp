#include "DVYNavigationController.h"

#include "DVYFadeOutFadeInTransition.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYUIUpdateSupport.h"
#include "DVYViewController.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "UI/AlertController.h"
#include "UI/Color.h"
#include "UI/Screen.h"
#include "UI/View.h"
#include "UI/Window.h"

using namespace vorn::ui;

namespace {

// A transition of ours over the toolkit's context: the screens' views by alpha.
class DVYUITransitionContext final : public DVYTransitionContext {
public:
    explicit DVYUITransitionContext(std::shared_ptr<TransitionContext> context) : context_(std::move(context)) {}
    void setFromViewAlpha(double alpha) override {
        if (auto from = context_->fromViewController()) from->view()->setAlpha(alpha);
    }
    void addToViewToContainer(double alpha) override {
        if (auto to = context_->toViewController()) {
            to->view()->setFrame(Screen::main().bounds());
            to->view()->setAlpha(alpha);
            context_->containerView().addSubview(to->view());
        }
    }
    void setToViewAlpha(double alpha) override {
        if (auto to = context_->toViewController()) to->view()->setAlpha(alpha);
    }
    void addBlackView(double alpha) override {
        black_ = std::make_shared<View>(Screen::main().bounds());
        black_->setBackgroundColor(Color::black());
        black_->setAlpha(alpha);
        context_->containerView().addSubview(black_);
    }
    void setBlackViewAlpha(double alpha) override {
        if (black_) black_->setAlpha(alpha);
    }
    void removeBlackView() override {
        if (black_) black_->removeFromSuperview();
        black_.reset();
    }
    bool transitionWasCancelled() const override { return false; }
    void completeTransition(bool finished) override { context_->completeTransition(finished); }

private:
    std::shared_ptr<TransitionContext> context_;
    std::shared_ptr<View> black_;
};

class DVYUITransition final : public AnimatedTransitioning {
public:
    explicit DVYUITransition(DVYTransitionChoice choice) : choice_(choice) {}
    double transitionDuration(const TransitionContext&) override { return 0.4; }
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        auto adapter = std::make_shared<DVYUITransitionContext>(context);
        // The new screen shows only when the transition brings it in.
        if (auto to = context->toViewController()) to->view()->setAlpha(0);
        if (choice_.kind == DVYTransitionChoice::Kind::CrossFade) {
            cross_ = DVYCrossFadeAnimationTransition::make();
            cross_->animateTransition(adapter);
            return;
        }
        fade_ = DVYFadeOutFadeInTransition::make(
            choice_.wallpaperVariant, choice_.backgroundStyle,
            {[](std::int64_t v) { return DKHomeScreenServices::shared().switchToWallpaperVariant(v); },
             [](std::int64_t s) { (void)DKHomeScreenServices::shared().setApplicationBackgroundStyle(s); }});
        fade_->animateTransition(adapter);
    }

private:
    DVYTransitionChoice choice_;
    std::shared_ptr<DVYCrossFadeAnimationTransition> cross_;
    std::shared_ptr<DVYFadeOutFadeInTransition> fade_;
};

// Stands for a screen of the stack choice that has no view of its own yet.
class DVYPlaceholderViewController final : public DVYViewController {
public:
    explicit DVYPlaceholderViewController(DVYScreen screen) : DVYViewController(screen->screenName()), screen_(std::move(screen)) {}
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override { return screen_->userForStatusBarDisplay(); }
    std::optional<bool> shouldAllowUIUpdate() const override { return screen_->shouldAllowUIUpdate(); }
    std::optional<bool> suppressesWiFiPicker() const override { return screen_->suppressesWiFiPicker(); }
    bool isGettingReadyViewController() const override { return screen_->isGettingReadyViewController(); }

private:
    DVYScreen screen_;
};

DVYScreen screenOf(const std::shared_ptr<ViewController>& controller) {
    return std::dynamic_pointer_cast<DVYNavigationViewControllerProtocol>(controller);
}

}  // namespace

std::shared_ptr<ViewController> DVYViewControllerForScreen(const DVYScreen& screen) {
    if (auto controller = std::dynamic_pointer_cast<ViewController>(screen)) return controller;
    return std::make_shared<DVYPlaceholderViewController>(screen);
}

class DVYNavigationDelegate final : public NavigationControllerDelegate {
public:
    NavigationOperation lastOperation = NavigationOperation::None;
    std::weak_ptr<ViewController> disappearing;
    std::map<const ViewController*, std::function<void()>> didAppear;

    void willShowViewController(NavigationController&, ViewController& controller, bool animated) override {
        auto screen = screenOf(controller.shared_from_this());
        if (!screen) return;
        DVYUIUpdateSupport::sharedInstance().willShowViewController(screen, animated);
        DVYLog(DVYLogCategory::UIBehavior).notice("Showing %{public}s", screen->screenName().c_str());
    }
    void didShowViewController(NavigationController&, ViewController& controller, bool) override {
        auto it = didAppear.find(&controller);
        if (it == didAppear.end()) return;
        auto done = std::move(it->second);
        didAppear.erase(it);
        if (done) done();
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController&, NavigationOperation operation,
                                                                           ViewController& from, ViewController& to) override {
        lastOperation = operation;
        disappearing = from.weak_from_this();
        auto choice = DVYUIUpdateSupport::sharedInstance().animationControllerForOperation(screenOf(from.shared_from_this()),
                                                                                         screenOf(to.shared_from_this()));
        return std::make_shared<DVYUITransition>(choice);
    }
};

std::shared_ptr<DVYNavigationController> DVYNavigationController::make() {
    std::shared_ptr<DVYNavigationController> controller(new DVYNavigationController());
    controller->setUpAsLoginNavigation();
    return controller;
}

void DVYNavigationController::setUpAsLoginNavigation() {
    delegate_ = std::make_shared<DVYNavigationDelegate>();
    setDelegate(delegate_);
    setNavigationBarHidden(true);
}

DVYNavigationController::DVYNavigationController() = default;

void DVYNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    view()->setBackgroundColor(Color::white(0, 0.15));
    view()->setAccessibilityIdentifier("DVYNavigationController");
}

void DVYNavigationController::setViewControllers(const DVYScreenStack& stack, bool animated) {
    std::vector<std::shared_ptr<ViewController>> controllers;
    for (const auto& screen : stack) controllers.push_back(DVYViewControllerForScreen(screen));
    NavigationController::setViewControllers(std::move(controllers), animated);
}

void DVYNavigationController::pushViewController(const DVYScreen& screen, bool animated, std::function<void()> didAppear) {
    auto controller = DVYViewControllerForScreen(screen);
    if (didAppear) delegate_->didAppear[controller.get()] = std::move(didAppear);
    NavigationController::pushViewController(controller, animated);
}

DVYScreen DVYNavigationController::topViewController() const { return screenOf(NavigationController::topViewController()); }

bool DVYNavigationController::lastOperationWasPop() const { return delegate_->lastOperation == NavigationOperation::Pop; }

DVYScreen DVYNavigationController::disappearingViewController() const { return screenOf(delegate_->disappearing.lock()); }

void DVYNavigationController::setWindowUserInteractionEnabled(bool enabled) {
    if (auto* window = view()->window()) window->setUserInteractionEnabled(enabled);
}

void DVYNavigationController::presentAlert(const std::string& title, const std::string& message, bool animated) {
    presentAlertWithOKAction(title, message, animated, {});
}

void DVYNavigationController::presentAlertWithOKAction(const std::string& title, const std::string& message, bool animated,
                                                       std::function<void()> ok) {
    auto alert = AlertController::make(title, message, AlertStyle::Alert);
    alert->addAction(AlertAction::make(DVYLocalizedString("OK"), AlertActionStyle::Default, std::move(ok)));
    if (auto top = NavigationController::topViewController()) top->presentViewController(alert, animated);
}
