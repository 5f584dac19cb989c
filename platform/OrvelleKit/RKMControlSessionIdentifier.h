// One instructor's class session of a course: the course's group identifier
// and, for remote sessions, the instructor's endpoint. String forms:
//
//   "<group identifier>"                     a local session (no endpoint)
//   "<group identifier>@<endpoint>"          e.g. "E621…6E5F:002A@127.0.0.1:4711"
//
//   RKMControlSessionIdentifier session(group, endpoint);
//   auto parsed = RKMControlSessionIdentifier::initWithString(text);   // nullopt for a bad string
//   parsed->groupIdentifier();
//
// A plain value, ordered; archives as an object.
#pragma once

#include "OrvelleKit/OVKRemoteEndpoint.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <optional>
#include <string>
#include <string_view>

class RKMControlSessionIdentifier : public vorn::Coding {
public:
    VORN_CODABLE(RKMControlSessionIdentifier)

    RKMControlSessionIdentifier() = default;
    explicit RKMControlSessionIdentifier(RKMControlGroupIdentifier groupIdentifier,
                                         std::optional<OVKRemoteEndpoint> endpoint = std::nullopt)
        : groupIdentifier_(std::move(groupIdentifier)), endpoint_(std::move(endpoint)) {}
    static std::optional<RKMControlSessionIdentifier> initWithString(std::string_view text);
    static std::shared_ptr<RKMControlSessionIdentifier> makeWithCoder(vorn::KeyedUnarchiver& coder);

    const RKMControlGroupIdentifier& groupIdentifier() const { return groupIdentifier_; }
    // The instructor's endpoint; none for a local session.
    const std::optional<OVKRemoteEndpoint>& ovk_endpoint() const { return endpoint_; }
    // The instructor device's address, or "" for a local session.
    std::string leaderIP() const { return endpoint_ ? endpoint_->ipAddress() : std::string(); }
    std::string stringValue() const;
    std::string description() const { return stringValue(); }

    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

    friend bool operator==(const RKMControlSessionIdentifier& a, const RKMControlSessionIdentifier& b) {
        return a.groupIdentifier_ == b.groupIdentifier_ && a.endpoint_ == b.endpoint_;
    }
    friend auto operator<=>(const RKMControlSessionIdentifier& a, const RKMControlSessionIdentifier& b) {
        if (auto c = a.groupIdentifier_ <=> b.groupIdentifier_; c != 0) return c;
        return a.endpoint_ <=> b.endpoint_;
    }

private:
    RKMControlGroupIdentifier groupIdentifier_;
    std::optional<OVKRemoteEndpoint> endpoint_;
};
