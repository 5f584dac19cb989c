// The base of the welcome screens: one user greeted over the wallpaper by the
// welcome view, confirmed by one press of the home button or, on a device
// without one, by a swipe up from the bottom edge; a "Not you?" button at the
// bottom left pops the screen.
//
//   class DVYGuestScreen : public DVYGreetdeckViewController {
//       std::optional<std::string> callToActionLabelText() const override;   // read once, in loadView
//       void userActionTriggered() override;                               // the press or the swipe
//   };
//
// Main thread. The home button's single press is live only between
// viewWillAppear and viewWillDisappear.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYGreetdeckView.h"
#include "DVYMajorViewController.h"
#include "DVYSwipeUpAnimationController.h"
#include "Foundation/NotificationCenter.h"
#include "Lobby/LYUser.h"

#include <memory>
#include <optional>
#include <string>

class DVYCallToActionResponder {
public:
    virtual ~DVYCallToActionResponder() = default;
    virtual std::optional<std::string> callToActionLabelText() const = 0;
    virtual void userActionTriggered() = 0;
};

class DVYGreetdeckViewController : public DVYMajorViewController,
                                   public DVYSwipeUpAnimationControllerDelegate,
                                   public DVYCallToActionResponder {
public:
    DVYGreetdeckViewController(std::string name, std::shared_ptr<LYUser> user);

    const std::shared_ptr<DVYGreetdeckView>& greetdeckView() const { return greetdeckView_; }
    const std::shared_ptr<DVYSwipeUpAnimationController>& swipeUpAnimationController() const { return swipeUpAnimationController_; }
    const std::shared_ptr<LYUser>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<LYUser> user) { userInfo_ = std::move(user); }
    // The login flow the screen starts (the shared one by default).
    void setAuthenticationController(DVYAuthenticationController* controller) { authentication_ = controller; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::int64_t preferredStatusBarStyle() const;
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override { return userInfo_; }

    void homeButtonSingleTapped() { userActionTriggered(); }
    void swipeUpAnimationControllerSwipeGestureDidPassThreshold(DVYSwipeUpAnimationController&) override { userActionTriggered(); }
    void swipeUpAnimationControllerSwipeGestureDidBegin(DVYSwipeUpAnimationController&) override;
    void swipeUpAnimationControllerSwipeGestureDidEnd(DVYSwipeUpAnimationController&) override;

    void userActionTriggered() override {}
    std::optional<std::string> callToActionLabelText() const override { return std::nullopt; }

    bool shouldShowBottomLeftVibrantButton() const override { return true; }
    std::int64_t imageTypeForBottomLeftVibrantButton() const override { return 2; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override;
    void bottomLeftVibrantButtonTapped() override;

protected:
    DVYAuthenticationController& authentication() const;

private:
    void setupGesture();

    std::shared_ptr<DVYGreetdeckView> greetdeckView_;
    std::shared_ptr<DVYSwipeUpAnimationController> swipeUpAnimationController_;
    std::shared_ptr<LYUser> userInfo_;
    DVYAuthenticationController* authentication_ = nullptr;
    vorn::NotificationCenter::ObserverToken singleTapObservation_;
};
