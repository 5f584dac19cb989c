// A per-hand view of one frame's paths: which path carries which finger id,
// how many fingers touch, how many palms lie on the surface, and the innermost
// (smallest finger id) and outermost (largest) touching fingers. Two views side
// by side: the finger view leaves out contacts resting in the thumb zone, the
// resting view ("WithResting") counts them. Rebuilt at the start of every frame.
#pragma once

#include "HIDPathStates.h"
#include "HIDTimeState.h"

#include <array>
#include <cstdint>

namespace fendlet {

class HIDFingerToPathMap : public HIDTimeState {
public:
    static constexpr std::uint32_t kMaxFingerID = 15;

    void updateFingerPathMappings(const HIDPathStates& pathStates);
    std::int32_t getPathIndexforFingerID(std::int32_t fingerID, bool withResting) const;
    const HIDParserPath* getInnermostTouchingPath(const HIDPathStates& pathStates, bool withResting) const;
    const HIDParserPath* getOutermostTouchingPath(const HIDPathStates& pathStates, bool withResting) const;
    const HIDParserPath* getNextInnermostTouchingPath(const HIDPathStates& pathStates) const;
    bool innermostOrOutermostIsThumb() const { return innermostTouchingFingerID_ == 1 || outermostTouchingFingerID_ == 1; }
    void clearFingerPathMappings();
    void clearMaxFingersTouching() { maxFingersTouching_ = 0; }
    void updateMaxFingersTouching();

    std::uint8_t numFingersTouching() const { return numFingersTouching_; }
    std::uint8_t numFingersTouchingWithResting() const { return numFingersTouchingWithResting_; }
    std::uint8_t maxFingersTouching() const { return maxFingersTouching_; }
    std::uint8_t numFingersStraddlingEdge() const { return numFingersStraddlingEdge_; }
    std::uint8_t numPalmContacts() const { return numPalmContacts_; }
    std::int32_t handIdentity() const { return handIdentity_; }
    std::int32_t innermostTouchingFingerID() const { return innermostTouchingFingerID_; }
    std::int32_t nextInnermostTouchingFingerID() const { return nextInnermostTouchingFingerID_; }
    std::int32_t outermostTouchingFingerID() const { return outermostTouchingFingerID_; }
    std::int32_t innermostTouchingFingerIDWithResting() const { return innermostTouchingFingerIDWithResting_; }
    std::int32_t outermostTouchingFingerIDWithResting() const { return outermostTouchingFingerIDWithResting_; }

private:
    std::array<std::int32_t, kMaxFingerID + 1> fingersToPathIDs_{};
    std::array<std::int32_t, kMaxFingerID + 1> fingersToPathIDsWithResting_{};
    std::uint8_t numFingersTouching_ = 0;
    std::uint8_t numFingersTouchingWithResting_ = 0;
    std::uint8_t maxFingersTouching_ = 0;
    std::uint8_t numFingersStraddlingEdge_ = 0;
    std::uint8_t numPalmContacts_ = 0;
    std::int32_t handIdentity_ = 0;
    std::int32_t innermostTouchingFingerID_ = 0;
    std::int32_t nextInnermostTouchingFingerID_ = 0;
    std::int32_t outermostTouchingFingerID_ = 0;
    std::int32_t innermostTouchingFingerIDWithResting_ = 0;
    std::int32_t outermostTouchingFingerIDWithResting_ = 0;
};

}  // namespace fendlet
