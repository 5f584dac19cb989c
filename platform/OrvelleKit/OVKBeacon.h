// The datagram an instructor's device sends so students find it: a small
// binary property list
//
//   {"OVKBeacon": 1, "Kind": "ClassSession" | "Invitation", "Port": <TCP port of its TLS listener>,
//    "OrganizationUUID": "<UUID>", "GroupID": <0…65535>, "Flags": <unsigned>}
//
// (organization and group only for class sessions). The sender's address is
// the instructor's address. decode() refuses anything else with a reason.
//
//   auto bytes = OVKBeacon::classSession(group, port, flags).encode();
//   auto beacon = OVKBeacon::decode(datagram);   // Expected<OVKBeacon>
#pragma once

#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>

class OVKBeacon {
public:
    enum class Kind { ClassSession, Invitation };
    static constexpr std::size_t kMaximumSize = 512;

    static OVKBeacon classSession(RKMControlGroupIdentifier group, std::uint16_t port, std::uint32_t flags = 0);
    static OVKBeacon invitation(std::uint16_t port);
    static vorn::Expected<OVKBeacon> decode(std::span<const std::uint8_t> datagram);
    vorn::Data encode() const;

    Kind kind() const { return kind_; }
    std::uint16_t port() const { return port_; }
    const std::optional<RKMControlGroupIdentifier>& groupIdentifier() const { return group_; }
    std::uint32_t flags() const { return flags_; }

private:
    Kind kind_ = Kind::Invitation;
    std::uint16_t port_ = 0;
    std::optional<RKMControlGroupIdentifier> group_;
    std::uint32_t flags_ = 0;
};
