// The login state, read once when made: 3 while the login window's own user is
// the current user of the multi-user manager, else 0 (a user is logged in).
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <functional>

class PUPLoginStatePropertyProvider : public PUPDevicePropertyProvider {
public:
    // isLoginWindowUserCurrent: none asks the platform's multi-user manager.
    explicit PUPLoginStatePropertyProvider(std::function<bool()> isLoginWindowUserCurrent = {});
    std::string key() const override;
    static bool platformLoginWindowUserIsCurrent();
};
