#include "PUPLoginStatePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"
#include "Users/UMUserManager.h"

bool PUPLoginStatePropertyProvider::platformLoginWindowUserIsCurrent() {
    auto manager = vorn::UMUserManager::sharedManager();
    if (!manager) return false;
    auto user = manager->currentUser();
    return user && user->isLoginUser;
}

PUPLoginStatePropertyProvider::PUPLoginStatePropertyProvider(std::function<bool()> isLoginWindowUserCurrent) {
    bool loginWindow = isLoginWindowUserCurrent ? isLoginWindowUserCurrent() : platformLoginWindowUserIsCurrent();
    setValue(std::int64_t(loginWindow ? 3 : 0));
}

std::string PUPLoginStatePropertyProvider::key() const { return OVKDeviceLoginStateKey; }
