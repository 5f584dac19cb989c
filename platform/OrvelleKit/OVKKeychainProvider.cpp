#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/VornRoot.h"

OVKKeychainProvider& OVKKeychainProvider::sharedProvider() {
    static OVKKeychainProvider provider;
    return provider;
}

std::string OVKKeychainProvider::defaultStorePath() {
    return vorn::VornRoot::systemFolder() + "/Library/Keychains/OrvelleKit.sqlite";
}

std::shared_ptr<OVKKeychain> OVKKeychainProvider::keychain() {
    std::lock_guard lock(mutex_);
    if (keychain_) return keychain_;
    auto opened = OVKKeychain::openAtPath(defaultStorePath());
    if (!opened) {
        lastError_ = opened.error();
        return nullptr;
    }
    lastError_.reset();
    keychain_ = *opened;
    return keychain_;
}

std::optional<vorn::Error> OVKKeychainProvider::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void OVKKeychainProvider::reset() {
    std::lock_guard lock(mutex_);
    keychain_.reset();
    lastError_.reset();
}
