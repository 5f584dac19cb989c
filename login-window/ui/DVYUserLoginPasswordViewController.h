// The password screen: the keypad for the chosen user's password, pushed by
// the screen that started a login when the login flow asks for it.
//
//   DVYUserLoginPasswordViewController::presentInNavigationController(nav, user, appeared, cancelled, entered);
//
// Main thread only. Stack updates wait while it is on top. A screen put on the
// stack without an entered action (a user logged out by an error) starts the
// login of its user when it first appears and takes that login's password itself.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYPasscodeViewController.h"
#include "Lobby/LYUser.h"
#include "UI/NavigationController.h"

class DVYUserLoginPasswordViewController final : public DVYViewController, public DVYPasscodeViewControllerDelegate {
public:
    DVYUserLoginPasswordViewController();
    static std::shared_ptr<DVYUserLoginPasswordViewController> presentInNavigationController(
        vorn::ui::NavigationController& navigation, std::shared_ptr<LYUser> user, std::function<void()> passcodeViewDidAppearAction,
        std::function<void()> passcodeCanceledAction, DVYAuthenticationControllerDelegate::EnteredAction passcodeEnteredAction);
    // The login flow's request for a device user: the roster's student of that
    // name (or a new user) with the device's properties; no navigation cancels.
    static void presentForPlatformUser(vorn::ui::NavigationController* navigation, const vorn::UMUser& user,
                                       std::function<void()> passcodeViewDidAppearAction, std::function<void()> passcodeCanceledAction,
                                       DVYAuthenticationControllerDelegate::EnteredAction passcodeEnteredAction);

    int style() const { return style_; }
    const std::shared_ptr<LYUser>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<LYUser> user) { userInfo_ = std::move(user); }
    void setPasscodeHintText(std::optional<std::string> text) { passcodeHintText_ = std::move(text); }
    // The manager asked for a stored back-off when the screen loads (the shared one by default).
    void setUserManager(std::shared_ptr<vorn::UMUserManager> manager) { userManager_ = std::move(manager); }
    void setPasscodeViewDidAppearAction(std::function<void()> action) { didAppear_ = std::move(action); }
    void setPasscodeCanceledAction(std::function<void()> action) { canceled_ = std::move(action); }
    void setPasscodeEnteredAction(DVYAuthenticationControllerDelegate::EnteredAction action) { entered_ = std::move(action); }
    // The login flow started by a screen without an entered action (the shared one by default).
    void setAuthenticationController(DVYAuthenticationController* controller) { authentication_ = controller; }
    const std::shared_ptr<DVYPasscodeView>& passcodeView() const { return passcodeView_; }
    const std::shared_ptr<DVYPasscodeViewController>& passcodeViewController() const { return passcodeViewController_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::optional<bool> shouldSetIdleTimerAsIfLocked() const override { return false; }
    std::optional<bool> shouldAllowUIUpdate() const override { return false; }
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override { return userInfo_; }

    void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView& view) override;
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& view) override;

private:
    class LoginDelegate;
    void startLoginIfUnattached();

    int style_ = 3;
    DVYAuthenticationController* authentication_ = nullptr;
    std::shared_ptr<DVYAuthenticationControllerDelegate> loginDelegate_;  // the flow holds it weakly
    std::shared_ptr<LYUser> userInfo_;
    std::optional<std::string> passcodeHintText_;
    std::shared_ptr<vorn::UMUserManager> userManager_;
    std::function<void()> didAppear_, canceled_;
    DVYAuthenticationControllerDelegate::EnteredAction entered_;
    std::shared_ptr<DVYPasscodeView> passcodeView_;
    std::shared_ptr<DVYPasscodeViewController> passcodeViewController_;
};
