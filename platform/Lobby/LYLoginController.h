// The login service's controller as its clients see it: the device's recent
// users, asked of lobbyd.
//
//   LYLoginController::sharedController().recentUsers([](LYUserArray users, std::optional<vorn::Error> e) { ... });
//
// The reply runs on the main queue; an unreachable service answers its error
// and no users.
#pragma once

#include "Foundation/Error.h"
#include "Lobby/LYUser.h"

#include <functional>
#include <optional>

class LYLoginController {
public:
    static LYLoginController& sharedController();
    void recentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply);
};
