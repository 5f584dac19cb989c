// The process's keychain, opened on first use at
// <root>/system/Library/Keychains/OrvelleKit.sqlite.
//
//   auto keychain = OVKKeychainProvider::sharedProvider().keychain();   // nullptr when the store cannot open
//
// Tests that change the root call reset() so the next keychain() opens the
// store under the new root. Thread-safe.
#pragma once

#include "OrvelleKit/OVKKeychain.h"

#include <memory>
#include <mutex>
#include <optional>

class OVKKeychainProvider {
public:
    static OVKKeychainProvider& sharedProvider();
    static std::string defaultStorePath();

    std::shared_ptr<OVKKeychain> keychain();
    // Why the store could not be opened, after keychain() answered nullptr.
    std::optional<vorn::Error> lastError() const;
    void reset();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<OVKKeychain> keychain_;
    std::optional<vorn::Error> lastError_;
};
