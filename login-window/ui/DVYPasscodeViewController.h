// The password screen's keypad controller: the hint below the keypad, the
// back-off countdown and the answer to a failed verification. It is the
// responder the login flow answers an entered password with.
//
//   auto controller = DVYPasscodeViewController::make(passcodeView);
//   controller->startPasscodeVerificationBackoff(300);   // "5 minutes", then 4, 3, 2, 1, then hidden
//
// The responder calls may come from any thread; they hop to the main thread.
// The countdown runs on the main run loop's clock and ends when the back-off does.
#pragma once

#include "DVYPasscodeVerificationResultResponder.h"
#include "DVYPasscodeView.h"
#include "DVYViewController.h"
#include "Lobby/LYUser.h"
#include "Users/UMUserManager.h"

// What the keypad controller passes on to its screen: the keypad's own four callbacks.
using DVYPasscodeViewControllerDelegate = DHUIPasscodeLockViewDelegate;

class DVYPasscodeViewController final : public DVYViewController,
                                        public DHUIPasscodeLockViewDelegate,
                                        public DVYPasscodeVerificationResultResponder {
public:
    static std::shared_ptr<DVYPasscodeViewController> make(std::shared_ptr<DVYPasscodeView> passcodeView);
    explicit DVYPasscodeViewController(std::shared_ptr<DVYPasscodeView> passcodeView);
    ~DVYPasscodeViewController() override;

    void setDelegate(std::weak_ptr<DVYPasscodeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setUserInfo(std::shared_ptr<LYUser> user) { userInfo_ = std::move(user); }
    const std::shared_ptr<LYUser>& userInfo() const { return userInfo_; }
    // The manager whose users checkForUserBackOff walks (the shared one by default).
    void setUserManager(std::shared_ptr<vorn::UMUserManager> manager) { userManager_ = std::move(manager); }

    // Starts the countdown, shown at once, for a back-off the manager already
    // holds for the user (the first of its users with the user's name).
    void checkForUserBackOff();
    void beginBackOffForSeconds(double seconds);
    std::string backOffMessage() const;
    double backOffMinutes() const { return backOffMinutes_; }
    void invalidateAndNilTimer();

    // The keypad's delegate.
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& view) override;
    void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView& view) override;
    void passcodeLockViewPasscodeDidChange(DHUIPasscodeLockView& view) override;
    void passcodeLockViewEmergencyCallButtonPressed(DHUIPasscodeLockView& view) override;

    // The login flow's answers.
    void passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) override;
    void startPasscodeVerificationBackoff(double seconds) override;

    static std::string minuteStringForMinutes(double minutes);

private:
    void decrementBackOffMinutes();
    std::shared_ptr<DVYPasscodeView> passcodeView_;
    double backOffMinutes_ = 0;
    double backOffEnd_ = 0;  // the main clock's time the back-off ends
    vorn::TimerHandle timer_;
    std::shared_ptr<LYUser> userInfo_;
    std::shared_ptr<vorn::UMUserManager> userManager_;
    std::weak_ptr<DVYPasscodeViewControllerDelegate> delegate_;
};
