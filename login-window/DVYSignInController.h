// The login delegate of the root sign-in screen: looks a user up by account
// name, hands user and password to the login state machine and shows the
// failure's message in an alert. While a sign-in runs (and its alert shows)
// view-stack updates wait under the reason "Quorvin ID Auth".
//
//   DVYSignInController::sharedController().loginWithUsername(name, std::move(password), done);
//
// Called on the main thread; the completion runs where the login ends.
#pragma once

#include "DVYAuthenticationController.h"
#include "DVYNavigationHost.h"

class DVYLoginDelegate {
public:
    virtual ~DVYLoginDelegate() = default;
    virtual void loginWithUsername(const std::string& username, vorn::SecretData password,
                                   std::function<void(std::optional<vorn::Error>)> completionHandler) = 0;
};

class DVYSignInController final : public DVYLoginDelegate {
public:
    static DVYSignInController& sharedController();
    // Tests: a controller over another login state machine and window.
    DVYSignInController(DVYAuthenticationController& authentication, DVYNavigationHost* navigation);
    void setNavigationController(DVYNavigationHost* navigation) { navigation_ = navigation; }

    void loginWithUsername(const std::string& username, vorn::SecretData password,
                           std::function<void(std::optional<vorn::Error>)> completionHandler) override;

private:
    DVYAuthenticationController& authentication_;
    DVYNavigationHost* navigation_;
};
