// The messaging account this device answers as.
#pragma once

#include <optional>
#include <string>

class OVKQuorvinIDProviding {
public:
    virtual ~OVKQuorvinIDProviding() = default;
    virtual std::optional<std::string> quorvinID() const = 0;
};

// A fixed account (the instructor tool's).
class OVKFixedQuorvinIDProvider : public OVKQuorvinIDProviding {
public:
    explicit OVKFixedQuorvinIDProvider(std::string quorvinID) : quorvinID_(std::move(quorvinID)) {}
    std::optional<std::string> quorvinID() const override {
        return quorvinID_.empty() ? std::nullopt : std::optional<std::string>(quorvinID_);
    }

private:
    std::string quorvinID_;
};
