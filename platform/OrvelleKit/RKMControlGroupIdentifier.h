// A course (control group): an organization UUID and a 16-bit group number.
// Its string form is the dictionary key of enrollment records and the first
// part of session tokens:
//
//   "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:002A"   (upper-case UUID, ':', four hex digits)
//
// The form has a fixed length and uses neither '/' nor a trailing '-', so the
// joins callers make ("<group>-<client token>", "<base user>/<group>") split
// back unambiguously.
//
//   RKMControlGroupIdentifier group(organizationUUID, 42);
//   auto parsed = RKMControlGroupIdentifier::initWithString(group.stringValue());  // == group
//   RKMControlGroupIdentifier::initWithString("bogus");                            // nullopt
//
// A plain value (copyable, ordered, hashable through its string); it archives
// as an object of its own class.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/UUID.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RKMControlGroupIdentifier : public vorn::Coding {
public:
    VORN_CODABLE(RKMControlGroupIdentifier)

    RKMControlGroupIdentifier() = default;  // nil organization, group 0
    RKMControlGroupIdentifier(vorn::UUID organizationUUID, std::uint16_t groupID)
        : organizationUUID_(organizationUUID), groupID_(groupID) {}
    static std::shared_ptr<RKMControlGroupIdentifier> makeWithCoder(vorn::KeyedUnarchiver& coder);

    // nullopt for anything but the exact string form (hex digits in either case).
    static std::optional<RKMControlGroupIdentifier> initWithString(std::string_view text);

    // The built-in courses of local clients: managed, ad hoc and school roster.
    static const RKMControlGroupIdentifier& ovk_managedKIPGroupIdentifier();
    static const RKMControlGroupIdentifier& ovk_adHocKIPGroupIdentifier();
    static const RKMControlGroupIdentifier& ovk_rsvKIPGroupIdentifier();

    const vorn::UUID& organizationUUID() const { return organizationUUID_; }
    std::uint16_t groupID() const { return groupID_; }
    std::string stringValue() const;
    std::string description() const { return stringValue(); }

    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

    friend bool operator==(const RKMControlGroupIdentifier& a, const RKMControlGroupIdentifier& b) {
        return a.organizationUUID_ == b.organizationUUID_ && a.groupID_ == b.groupID_;
    }
    friend auto operator<=>(const RKMControlGroupIdentifier& a, const RKMControlGroupIdentifier& b) {
        if (auto c = a.organizationUUID_ <=> b.organizationUUID_; c != 0) return c;
        return a.groupID_ <=> b.groupID_;
    }

private:
    vorn::UUID organizationUUID_;
    std::uint16_t groupID_ = 0;
};
