// One IP address of the invitation identity table: the identity presented to the
// teachers at that address and the ports in use there.
#pragma once

#include "OrvelleKit/OVKIdentity.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class PUPInvitationIdentityTableEntry {
public:
    explicit PUPInvitationIdentityTableEntry(std::shared_ptr<OVKIdentity> identity) : identity_(std::move(identity)) {}

    // None when the keychain could make no identity for the entry.
    const std::shared_ptr<OVKIdentity>& identity() const { return identity_; }
    std::set<std::uint16_t>& ports() { return ports_; }
    const std::set<std::uint16_t>& ports() const { return ports_; }
    std::string description() const;

private:
    std::shared_ptr<OVKIdentity> identity_;
    std::set<std::uint16_t> ports_;
};
