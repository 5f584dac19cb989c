// The identity device management enrolled the device with: the keychain
// reference the managed-configuration service names, and the common name of
// that identity's certificate.
//
//   if (auto reference = OVKMDMIdentityProvider::mdmIdentityPersistentID()) ...
//   auto name = OVKMDMIdentityProvider::mdmIdentityCommonName();   // none when the keychain lacks it
//
// Reads the service's state as it stands on every call. Thread-safe.
#pragma once

#include "Foundation/Value.h"

#include <optional>
#include <string>

class OVKMDMIdentityProvider {
public:
    static std::optional<vorn::Data> mdmIdentityPersistentID();
    static std::optional<std::string> mdmIdentityCommonName();
};
