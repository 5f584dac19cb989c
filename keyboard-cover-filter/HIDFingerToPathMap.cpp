#include "HIDFingerToPathMap.h"

namespace fendlet {

namespace {
std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }
}  // namespace

void HIDFingerToPathMap::clearFingerPathMappings() {
    fingersToPathIDs_.fill(0);
    fingersToPathIDsWithResting_.fill(0);
    innermostTouchingFingerID_ = nextInnermostTouchingFingerID_ = outermostTouchingFingerID_ = 0;
    innermostTouchingFingerIDWithResting_ = outermostTouchingFingerIDWithResting_ = 0;
    numFingersTouching_ = numFingersTouchingWithResting_ = numFingersStraddlingEdge_ = numPalmContacts_ = 0;
}

void HIDFingerToPathMap::updateMaxFingersTouching() {
    if (numFingersTouching_ > maxFingersTouching_) maxFingersTouching_ = numFingersTouching_;
    else if (numFingersTouching_ == 0) clearMaxFingersTouching();
}

void HIDFingerToPathMap::updateFingerPathMappings(const HIDPathStates& s) {
    clearFingerPathMappings();
    for (std::int32_t id = 1; id <= HIDPathStateBasic::kMaxPathID; ++id) {
        const HIDParserPath* path = s.getParserPathforPathID(id);
        if (!path || path->currentContact().path_id != id) continue;
        const std::int32_t f = path->currentContact().finger_id;
        if (u(f) <= kMaxFingerID) {
            fingersToPathIDs_[u(f)] = id;
            fingersToPathIDsWithResting_[u(f)] = id;
        }
        if (path->isPalmContact()) {
            ++numPalmContacts_;
        } else if (path->isTouching() && !path->isRestingInThumbZone()) {
            ++numFingersTouching_;
            if (innermostTouchingFingerID_ == 0 || u(f) < u(innermostTouchingFingerID_)) {
                nextInnermostTouchingFingerID_ = innermostTouchingFingerID_;
                innermostTouchingFingerID_ = f;
                handIdentity_ = 1;
            } else if (nextInnermostTouchingFingerID_ == 0 || u(f) < u(nextInnermostTouchingFingerID_)) {
                nextInnermostTouchingFingerID_ = f;
                handIdentity_ = 1;
            }
            if (outermostTouchingFingerID_ == 0 || u(f) > u(outermostTouchingFingerID_)) {
                outermostTouchingFingerID_ = f;
                handIdentity_ = 1;
            }
        }
        if (path->isTouching() && !path->isPalmContact()) {
            ++numFingersTouchingWithResting_;
            if (innermostTouchingFingerIDWithResting_ == 0 || u(f) < u(innermostTouchingFingerIDWithResting_))
                innermostTouchingFingerIDWithResting_ = f;
            if (outermostTouchingFingerIDWithResting_ == 0 || u(f) > u(outermostTouchingFingerIDWithResting_))
                outermostTouchingFingerIDWithResting_ = f;
        }
    }
    updateMaxFingersTouching();
}

std::int32_t HIDFingerToPathMap::getPathIndexforFingerID(std::int32_t fingerID, bool withResting) const {
    if (u(fingerID) > kMaxFingerID) return 0;
    return withResting ? fingersToPathIDsWithResting_[u(fingerID)] : fingersToPathIDs_[u(fingerID)];
}

const HIDParserPath* HIDFingerToPathMap::getInnermostTouchingPath(const HIDPathStates& s, bool withResting) const {
    const std::int32_t f = withResting ? innermostTouchingFingerIDWithResting_ : innermostTouchingFingerID_;
    return s.getParserPathforPathID(getPathIndexforFingerID(f, withResting));
}

const HIDParserPath* HIDFingerToPathMap::getOutermostTouchingPath(const HIDPathStates& s, bool withResting) const {
    const std::int32_t f = withResting ? outermostTouchingFingerIDWithResting_ : outermostTouchingFingerID_;
    return s.getParserPathforPathID(getPathIndexforFingerID(f, withResting));
}

const HIDParserPath* HIDFingerToPathMap::getNextInnermostTouchingPath(const HIDPathStates& s) const {
    return s.getParserPathforPathID(getPathIndexforFingerID(nextInnermostTouchingFingerID_, false));
}

}  // namespace fendlet
