// The login flow's entries that the login-service link calls. The full
// login state machine is its own component; until it stands, this stand-in
// authenticates a student locally against the multi-user manager (load the
// device user with the password, or create it when the device has none) and
// switches to that user, all on its serial queue
// "DVYAuthenticationController Queue".
//
//   DVYAuthenticationController::sharedController().authenticateWithUser(student, std::move(password), done);
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Lobby/LYUser.h"

#include <functional>
#include <memory>
#include <optional>

class DVYAuthenticationController {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;
    static DVYAuthenticationController& sharedController();

    void authenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password, Completion completion);
    void createAndLoginLocalUserWithUsername(std::string username, vorn::SecretData password, Completion completion);

private:
    DVYAuthenticationController();
    void loginLocally(std::string username, std::string displayName, std::string identifier, vorn::SecretData password,
                      Completion completion);
    std::shared_ptr<vorn::DispatchQueue> queue_;
};
