#include "PUPDevicePrivateIdentity.h"

#include "OrvelleKit/OVKConstants.h"

PUPDevicePrivateIdentity::PUPDevicePrivateIdentity(std::optional<vorn::Data> identity, std::optional<vorn::Data> staged,
                                                   const std::string& commonNamePrefix) {
    setIdentityPersistentId(std::move(identity));
    setStagedIdentityPersistentId(std::move(staged));
    setCommonNamePrefix(prefixForCommonNamePrefix(commonNamePrefix));
}

std::string PUPDevicePrivateIdentity::keychainGroup() { return OVKOrvelleKeychainGroupIdentifier; }
