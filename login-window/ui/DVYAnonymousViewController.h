// The guest screen, pushed by the guest button: "Hello" with the guest
// picture and the temporary-session warning; a press of the home button (or a
// swipe up) starts a temporary guest session; "Cancel" pops. A failed guest
// login shows its message in an alert and the screen stays.
//
//   navigation->pushViewController(std::make_shared<DVYAnonymousViewController>(), true);
//
// Main thread; the login flow's answer may come on another and hops to it.
#pragma once

#include "DVYGreetdeckViewController.h"
#include "DVYPasscodeVerificationResultResponder.h"

class DVYAnonymousViewController final : public DVYGreetdeckViewController, public DVYPasscodeVerificationResultResponder {
public:
    DVYAnonymousViewController();
    // A new, empty user whose given name is the text for "GUEST".
    static std::shared_ptr<LYUser> anonymousUser();

    void viewDidLoad() override;
    std::optional<std::string> callToActionLabelText() const override;
    void userActionTriggered() override;
    std::int64_t imageTypeForBottomLeftVibrantButton() const override { return 3; }
    std::optional<std::string> titleForBottomLeftVibrantButton() const override;

    void passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) override;
    void startPasscodeVerificationBackoff(double) override {}
};
