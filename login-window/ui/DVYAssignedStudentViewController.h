// The welcome screen of the student a teacher chose in the instructor
// application: the last screen of the assigned student's stack. While it
// shows, pupild is told which student is active; "Not you?" clears that and
// pops. A press of the home button (or a swipe up) starts the student's login;
// on a swipe device the swipe waits until the student's authentication mode is
// known.
//
//   stack.push_back(std::make_shared<DVYAssignedStudentViewController>(student));
//
// Main thread.
#pragma once

#include "DVYGreetdeckViewController.h"

#include <functional>
#include <optional>
#include <string>

class DVYAssignedStudentViewController final : public DVYGreetdeckViewController, public DVYAuthenticationControllerDelegate {
public:
    using ActiveStudentSetter = std::function<void(std::optional<std::string>, std::function<void(std::optional<vorn::Error>)>)>;
    explicit DVYAssignedStudentViewController(std::shared_ptr<LYUser> user);

    bool isFetchingAuthMode() const { return isFetchingAuthMode_; }
    DVYProgressAnimationProtocol* progressView() const { return greetdeckView().get(); }
    // How the active student reaches pupild (its daemon proxy by default).
    void setActiveStudentSetter(ActiveStudentSetter setter) { setActiveStudent_ = std::move(setter); }
    // Whether the device already has a user of that name (the user manager by default).
    void setUserExists(std::function<bool(const std::string& username)> userExists) { userExists_ = std::move(userExists); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::optional<std::string> callToActionLabelText() const override;
    void userActionTriggered() override;
    void bottomLeftVibrantButtonTapped() override;

    void presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                              std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) override;
    std::optional<bool> shouldUpdateStudentStatusWithOrvelle() override { return false; }
    void startProgressAnimation() override { greetdeckView()->startProgressAnimation(); }
    void stopProgressAnimation() override { greetdeckView()->stopProgressAnimation(); }

private:
    void startUnlockingDevice();
    void fetchAuthMode();
    void setActiveStudent(std::optional<std::string> identifier);

    bool isFetchingAuthMode_ = false;
    ActiveStudentSetter setActiveStudent_;
    std::function<bool(const std::string&)> userExists_;
};
