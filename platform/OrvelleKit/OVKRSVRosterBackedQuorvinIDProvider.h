// The student's messaging account from the school roster (its user's
// QuorvinID); none without a roster or account. Main thread only.
#pragma once

#include "OrvelleKit/OVKQuorvinIDProviding.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <memory>

class OVKRSVRosterBackedQuorvinIDProvider : public OVKQuorvinIDProviding {
public:
    explicit OVKRSVRosterBackedQuorvinIDProvider(std::shared_ptr<OVKRSVRosterProviding> rosterProvider)
        : rosterProvider_(std::move(rosterProvider)) {}
    std::optional<std::string> quorvinID() const override {
        if (!rosterProvider_) return std::nullopt;
        const auto& roster = rosterProvider_->roster().get();
        if (!roster || roster->user.quorvinID.empty()) return std::nullopt;
        return roster->user.quorvinID;
    }

private:
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
};
