#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <cstdio>

namespace {

constexpr std::size_t kUUIDLength = 36;
constexpr std::size_t kStringLength = kUUIDLength + 1 + 4;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A fixed organization for the built-in courses, never one a profile would give.
RKMControlGroupIdentifier builtIn(std::uint16_t group) {
    return RKMControlGroupIdentifier(*vorn::UUID::fromString("00000000-0000-0000-0000-00000000C1A5"), group);
}

}  // namespace

std::optional<RKMControlGroupIdentifier> RKMControlGroupIdentifier::initWithString(std::string_view text) {
    if (text.size() != kStringLength || text[kUUIDLength] != ':') return std::nullopt;
    auto uuid = vorn::UUID::fromString(text.substr(0, kUUIDLength));
    if (!uuid) return std::nullopt;
    unsigned group = 0;
    for (char c : text.substr(kUUIDLength + 1)) {
        int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        group = group * 16 + unsigned(digit);
    }
    return RKMControlGroupIdentifier(*uuid, std::uint16_t(group));
}

std::string RKMControlGroupIdentifier::stringValue() const {
    char group[8];
    std::snprintf(group, sizeof group, "%04X", unsigned(groupID_));
    return organizationUUID_.uuidString() + ":" + group;
}

const RKMControlGroupIdentifier& RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier() {
    static const RKMControlGroupIdentifier identifier = builtIn(1);
    return identifier;
}

const RKMControlGroupIdentifier& RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier() {
    static const RKMControlGroupIdentifier identifier = builtIn(2);
    return identifier;
}

const RKMControlGroupIdentifier& RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier() {
    static const RKMControlGroupIdentifier identifier = builtIn(3);
    return identifier;
}

void RKMControlGroupIdentifier::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    coder.encodeString("stringValue", stringValue());
}

std::shared_ptr<RKMControlGroupIdentifier> RKMControlGroupIdentifier::makeWithCoder(vorn::KeyedUnarchiver& coder) {
    auto text = coder.decodeString("stringValue");
    if (!text) return nullptr;
    auto identifier = initWithString(*text);
    if (!identifier) return nullptr;
    return std::make_shared<RKMControlGroupIdentifier>(*identifier);
}
