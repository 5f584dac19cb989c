// The login service's controller as its clients see it: the device's recent
// users, asked of lobbyd.
//
//   LYLoginController::sharedController().recentUsers([](LYUserArray users, std::optional<vorn::Error> e) { ... });
//   LYLoginController::sharedController().chooseUserWithIdentifier("s1", 12, password, [](auto error) { ... });
//
// Replies run on the main queue, exactly once; an unreachable service answers
// its error (and no users). The password goes only to the login service.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Lobby/LYUser.h"

#include <cstdint>
#include <memory>
#include <string>

#include <functional>
#include <optional>

class LYLoginController {
public:
    static LYLoginController& sharedController();
    virtual ~LYLoginController() = default;
    void recentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply);
    // Asks the login window to choose the user (none: the window's choice) in the
    // class with that beacon identifier (none: no class).
    virtual void chooseUserWithIdentifier(const std::optional<std::string>& userIdentifier, std::optional<std::int64_t> classID,
                                          const vorn::SecretData* password,
                                          std::function<void(std::optional<vorn::Error>)> completion);
    // Tests put a scripted login service in place (null: back to the service).
    static void setSharedController(std::shared_ptr<LYLoginController> controller);
};
