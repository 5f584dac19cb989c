#include "DVYUserLoginPasswordViewController.h"

#include "DVYLog.h"
#include "DVYRosterhub.h"

// The delegate of a login this screen started: the flow's actions go to the
// screen already shown; no second screen is pushed.
class DVYUserLoginPasswordViewController::LoginDelegate final : public DVYAuthenticationControllerDelegate {
public:
    explicit LoginDelegate(std::weak_ptr<DVYUserLoginPasswordViewController> screen) : screen_(std::move(screen)) {}
    void presentPasscodeViewControllerForUser(const vorn::UMUser&, std::function<void()> passcodeViewDidAppearAction,
                                              std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) override {
        auto screen = screen_.lock();
        if (!screen) {
            if (passcodeCanceledAction) passcodeCanceledAction();
            return;
        }
        screen->setPasscodeViewDidAppearAction(passcodeViewDidAppearAction);
        screen->setPasscodeCanceledAction(std::move(passcodeCanceledAction));
        screen->setPasscodeEnteredAction(std::move(passcodeEnteredAction));
        if (passcodeViewDidAppearAction) passcodeViewDidAppearAction();  // the screen is already shown
    }

private:
    std::weak_ptr<DVYUserLoginPasswordViewController> screen_;
};

DVYUserLoginPasswordViewController::DVYUserLoginPasswordViewController() : DVYViewController("DVYUserLoginPasswordViewController") {}

std::shared_ptr<DVYUserLoginPasswordViewController> DVYUserLoginPasswordViewController::presentInNavigationController(
    vorn::ui::NavigationController& navigation, std::shared_ptr<LYUser> user, std::function<void()> passcodeViewDidAppearAction,
    std::function<void()> passcodeCanceledAction, DVYAuthenticationControllerDelegate::EnteredAction passcodeEnteredAction) {
    DVYLog(DVYLogCategory::UIBehavior).notice("Pushing the passcode view controller");
    auto screen = std::make_shared<DVYUserLoginPasswordViewController>();
    screen->setUserInfo(std::move(user));
    screen->setPasscodeViewDidAppearAction(std::move(passcodeViewDidAppearAction));
    screen->setPasscodeCanceledAction(std::move(passcodeCanceledAction));
    screen->setPasscodeEnteredAction(std::move(passcodeEnteredAction));
    navigation.pushViewController(screen, true);
    return screen;
}

void DVYUserLoginPasswordViewController::viewDidLoad() {
    DVYViewController::viewDidLoad();
    view()->setBackgroundColor(vorn::ui::Color::clear());
    style_ = 3;
    if (userInfo_ && userInfo_->passwordType() == 2) style_ = 0;
    if (userInfo_ && userInfo_->passwordType() == 1) style_ = 1;
    passcodeView_ = std::make_shared<DVYPasscodeView>(view()->bounds(), style_);
    passcodeView_->setHintLabelText(passcodeHintText_);
    passcodeViewController_ = DVYPasscodeViewController::make(passcodeView_);
    passcodeViewController_->setUserInfo(userInfo_);
    passcodeViewController_->setUserManager(userManager_);
    passcodeViewController_->setDelegate(std::dynamic_pointer_cast<DVYPasscodeViewControllerDelegate>(shared_from_this()));
    passcodeViewController_->checkForUserBackOff();
    addChildViewController(passcodeViewController_);
    view()->addSubview(passcodeView_);
}

void DVYUserLoginPasswordViewController::viewDidLayoutSubviews() { passcodeView_->setFrame(view()->bounds()); }

void DVYUserLoginPasswordViewController::viewDidAppear(bool animated) {
    DVYViewController::viewDidAppear(animated);
    passcodeView_->becomeFirstResponder();
    if (didAppear_) didAppear_();
    startLoginIfUnattached();
}

void DVYUserLoginPasswordViewController::startLoginIfUnattached() {
    if (entered_ || loginDelegate_ || !userInfo_) return;
    DVYLog(DVYLogCategory::UIBehavior).notice("Starting the login of the user shown on the password screen");
    loginDelegate_ = std::make_shared<LoginDelegate>(std::dynamic_pointer_cast<DVYUserLoginPasswordViewController>(shared_from_this()));
    DVYAuthenticationController& flow = authentication_ ? *authentication_ : DVYAuthenticationController::sharedController();
    flow.setDelegate(loginDelegate_);
    if (auto error = flow.startLoginFlowForUser(*userInfo_))
        DVYLog(DVYLogCategory::Auth).error("Could not start the login of the user shown on the password screen: %@", *error);
}

void DVYUserLoginPasswordViewController::passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView&) {
    DVYLog(DVYLogCategory::UIBehavior).notice("Password view is about to dissappear...");
    if (auto* navigation = navigationController()) navigation->popViewController(true);
    if (canceled_) canceled_();
}

void DVYUserLoginPasswordViewController::passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& keypad) {
    DVYLog(DVYLogCategory::UIBehavior).notice("Password entered");
    if (entered_) entered_(vorn::SecretData::fromString(keypad.passcode()), passcodeViewController_);
}

void DVYUserLoginPasswordViewController::presentForPlatformUser(vorn::ui::NavigationController* navigation, const vorn::UMUser& user,
                                                               std::function<void()> passcodeViewDidAppearAction,
                                                               std::function<void()> passcodeCanceledAction,
                                                               DVYAuthenticationControllerDelegate::EnteredAction passcodeEnteredAction) {
    if (!navigation) {
        if (passcodeCanceledAction) passcodeCanceledAction();
        return;
    }
    auto student = DVYRosterhub::sharedInstance().studentForUsername(user.name);
    if (!student) {
        student = LYUser::make();
        student->setUsername(user.name);
    }
    student->updateFromPlatformUser(user);
    presentInNavigationController(*navigation, student, std::move(passcodeViewDidAppearAction), std::move(passcodeCanceledAction),
                                  std::move(passcodeEnteredAction));
}
