#include "DVYAuthenticationController.h"

#include "DVYLog.h"
#include "DVYUIUpdateSupport.h"
#include "Lobby/LYError.h"
#include "Users/UMUserManager.h"

namespace {
constexpr const char* kUserLoginReason = "User Login";
}

DVYAuthenticationController& DVYAuthenticationController::sharedController() {
    static DVYAuthenticationController* controller = new DVYAuthenticationController();  // lives for the process
    return *controller;
}

DVYAuthenticationController::DVYAuthenticationController()
    : queue_(vorn::DispatchQueue::makeSerial("DVYAuthenticationController Queue")) {}

void DVYAuthenticationController::authenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password,
                                                       Completion completion) {
    if (!user || user->username().empty()) {
        if (completion) completion(LYError::errorWithCode(LYErrorCodeStudentNotFound));
        return;
    }
    loginLocally(user->username(), user->displayName(), user->identifier(), std::move(password), std::move(completion));
}

void DVYAuthenticationController::createAndLoginLocalUserWithUsername(std::string username, vorn::SecretData password,
                                                                      Completion completion) {
    loginLocally(username, username, {}, std::move(password), std::move(completion));
}

void DVYAuthenticationController::loginLocally(std::string username, std::string displayName, std::string identifier,
                                               vorn::SecretData password, Completion completion) {
    auto shared = std::make_shared<vorn::SecretData>(std::move(password));
    queue_->async([username, displayName, identifier, shared, completion] {
        auto& gate = DVYUIUpdateSupport::sharedInstance();
        gate.disableUserInteractionForReason(kUserLoginReason);
        auto finish = [completion, &gate](std::optional<vorn::Error> error) {
            gate.reenableUserInteractionForReason(kUserLoginReason);
            if (error) DVYLog(DVYLogCategory::Auth).error("Login failed: %@", *error);
            if (completion) completion(std::move(error));
        };
        auto manager = vorn::UMUserManager::sharedManager();
        auto switchTo = [manager, finish](const vorn::UMUser& user) {
            manager->switchToUser(user, nullptr, vorn::UMUserManager::contextWithSetupData(std::nullopt, std::nullopt, false), {},
                                  finish);
        };
        if (auto existing = manager->userForUsername(username)) {
            DVYLog(DVYLogCategory::Auth).notice("Loading user %{private}@", username);
            manager->loadUser(*existing, *shared, [switchTo, user = *existing, finish](std::optional<vorn::Error> error) {
                if (error) return finish(std::move(error));
                switchTo(user);
            });
            return;
        }
        DVYLog(DVYLogCategory::Auth).notice("Creating user %{private}@", username);
        vorn::UMUser user(0, username, displayName);
        user.alternateIdentifier = identifier;
        manager->createUser(user, *shared, [switchTo, finish](vorn::Expected<vorn::UMUser> made) {
            if (!made) return finish(made.error());
            switchTo(*made);
        });
    });
}
