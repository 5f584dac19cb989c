// The multi-user manager of the current root (the platform's shared manager
// keeps the root it first saw; operations follow the root of the moment).
//
//   auto users = PUPCurrentUserManager()->allUsers();
#pragma once

#include "Users/UMUserManager.h"
#include "Users/UMUserManagerState.h"

#include <memory>

inline std::shared_ptr<vorn::UMUserManager> PUPCurrentUserManager() {
    return std::make_shared<vorn::UMUserManager>(std::make_shared<vorn::UMUserManagerState>(vorn::UMUserManagerState::defaultPath()));
}
