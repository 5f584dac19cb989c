#include "DVYGreetdeckViewController.h"

#include "DVYHomeButtonController.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYStyle.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

DVYGreetdeckViewController::DVYGreetdeckViewController(std::string name, std::shared_ptr<LYUser> user)
    : DVYMajorViewController(std::move(name)), userInfo_(std::move(user)) {}

DVYAuthenticationController& DVYGreetdeckViewController::authentication() const {
    return authentication_ ? *authentication_ : DVYAuthenticationController::sharedController();
}

void DVYGreetdeckViewController::loadView() {
    DVYMajorViewController::loadView();
    greetdeckView_ = DVYGreetdeckView::make(view()->bounds(), callToActionLabelText());
    greetdeckView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(greetdeckView_);
    view()->setAccessibilityIdentifier("DVYGreetdeckView");
}

void DVYGreetdeckViewController::viewDidLoad() {
    DVYMajorViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    if (greetdeckView_->isSwipeDevice()) setupGesture();
}

void DVYGreetdeckViewController::setupGesture() {
    swipeUpAnimationController_ = std::make_shared<DVYSwipeUpAnimationController>();
    swipeUpAnimationController_->startTrackingSwipeUpGestureForView(
        greetdeckView_, std::dynamic_pointer_cast<DVYSwipeUpAnimationControllerDelegate>(shared_from_this()));
}

void DVYGreetdeckViewController::viewWillAppear(bool animated) {
    DVYHomeButtonController::sharedController().activateTapType(0);
    std::weak_ptr<ViewController> weak = weak_from_this();
    singleTapObservation_ = vorn::NotificationCenter::defaultCenter().addObserver(
        DVYHomeButtonSingleTapNofication, nullptr, [weak](const vorn::Notification&) {
            // Presses arrive on the button service's thread; the screen acts on the main one.
            auto act = [weak] {
                if (auto self = std::dynamic_pointer_cast<DVYGreetdeckViewController>(weak.lock())) self->homeButtonSingleTapped();
            };
            if (vorn::RunLoop::isMainThread()) act();
            else vorn::DispatchQueue::main().async(act);
        });
    DVYMajorViewController::viewWillAppear(animated);
}

void DVYGreetdeckViewController::viewWillDisappear(bool animated) {
    vorn::NotificationCenter::defaultCenter().removeObserver(singleTapObservation_);
    DVYHomeButtonController::sharedController().deactivateTapType(0);
    DVYMajorViewController::viewWillDisappear(animated);
}

std::int64_t DVYGreetdeckViewController::preferredStatusBarStyle() const { return DVYStyle::sharedStyle().statusBarStyle(); }

void DVYGreetdeckViewController::swipeUpAnimationControllerSwipeGestureDidBegin(DVYSwipeUpAnimationController&) {
    greetdeckView_->setCallToActionLabelEnabled(false);
}

void DVYGreetdeckViewController::swipeUpAnimationControllerSwipeGestureDidEnd(DVYSwipeUpAnimationController&) {
    greetdeckView_->setCallToActionLabelEnabled(true);
}

std::optional<std::string> DVYGreetdeckViewController::titleForBottomLeftVibrantButton() const {
    return DVYLocalizedString("NOT_YOU_BUTTON_TITLE");
}

void DVYGreetdeckViewController::bottomLeftVibrantButtonTapped() {
    DVYLog(DVYLogCategory::UIBehavior).notice("Greetdeck vcreen is about to dissappear...");
    if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
}
