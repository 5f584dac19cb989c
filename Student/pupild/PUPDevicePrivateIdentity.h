// The device identity as earlier versions kept it; read only so that old
// records can be moved onto rolling identity sets. Common names carry
// "member: " in front of the given prefix.
#pragma once

#include "OrvelleKit/OVKPrivateIdentity.h"

class PUPDevicePrivateIdentity : public OVKPrivateIdentity {
public:
    PUPDevicePrivateIdentity() = default;
    PUPDevicePrivateIdentity(std::optional<vorn::Data> identity, std::optional<vorn::Data> staged,
                             const std::string& commonNamePrefix);
    static std::string prefixForCommonNamePrefix(const std::string& prefix) { return "member: " + prefix; }
    static std::string keychainGroup();
};
