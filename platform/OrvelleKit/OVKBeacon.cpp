#include "OrvelleKit/OVKBeacon.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include "Foundation/PropertyList.h"

namespace {

vorn::Error invalid(const char* reason) {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter,
                                       {{kOVKInvalidParameterErrorKey, "beacon"}, {vorn::kLocalizedDescriptionKey, reason}});
}

}  // namespace

OVKBeacon OVKBeacon::classSession(RKMControlGroupIdentifier group, std::uint16_t port, std::uint32_t flags) {
    OVKBeacon beacon;
    beacon.kind_ = Kind::ClassSession;
    beacon.port_ = port;
    beacon.group_ = std::move(group);
    beacon.flags_ = flags;
    return beacon;
}

OVKBeacon OVKBeacon::invitation(std::uint16_t port) {
    OVKBeacon beacon;
    beacon.kind_ = Kind::Invitation;
    beacon.port_ = port;
    return beacon;
}

vorn::Data OVKBeacon::encode() const {
    vorn::Dictionary d = {{"OVKBeacon", 1}, {"Port", port_}};
    if (kind_ == Kind::ClassSession && group_) {
        d.set("Kind", "ClassSession");
        d.set("OrganizationUUID", group_->organizationUUID().uuidString());
        d.set("GroupID", group_->groupID());
        d.set("Flags", flags_);
    } else {
        d.set("Kind", "Invitation");
    }
    auto bytes = vorn::PropertyList::encode(vorn::Value(std::move(d)));
    return bytes ? *bytes : vorn::Data();
}

vorn::Expected<OVKBeacon> OVKBeacon::decode(std::span<const std::uint8_t> datagram) {
    if (datagram.empty() || datagram.size() > kMaximumSize) return vorn::makeUnexpected(invalid("size"));
    vorn::PropertyListLimits limits;
    limits.maxBytes = kMaximumSize;
    limits.maxDepth = 2;
    auto value = vorn::PropertyList::decodeBinary(datagram, limits);
    if (!value) return vorn::makeUnexpected(invalid("not a property list"));
    const vorn::Dictionary* d = value->asDictionary();
    if (!d || d->number("OVKBeacon") != 1) return vorn::makeUnexpected(invalid("not a beacon"));
    const vorn::Value* port = d->find("Port");
    if (!port || !port->isInteger() || port->integerValue() <= 0 || port->integerValue() > 65535)
        return vorn::makeUnexpected(invalid("port"));
    auto kind = d->string("Kind");
    if (kind == "Invitation") return invitation(std::uint16_t(port->integerValue()));
    if (kind != "ClassSession") return vorn::makeUnexpected(invalid("kind"));
    auto organization = d->string("OrganizationUUID");
    auto uuid = organization ? vorn::UUID::fromString(*organization) : std::nullopt;
    if (!uuid) return vorn::makeUnexpected(invalid("organization"));
    const vorn::Value* group = d->find("GroupID");
    if (!group || !group->isInteger() || group->integerValue() < 0 || group->integerValue() > 0xFFFF)
        return vorn::makeUnexpected(invalid("group"));
    std::uint32_t flags = 0;
    if (const vorn::Value* f = d->find("Flags")) {
        if (!f->isInteger() || f->integerValue() < 0 || f->integerValue() > 0xFFFFFFFF)
            return vorn::makeUnexpected(invalid("flags"));
        flags = std::uint32_t(f->integerValue());
    }
    return classSession(RKMControlGroupIdentifier(*uuid, std::uint16_t(group->integerValue())),
                        std::uint16_t(port->integerValue()), flags);
}
