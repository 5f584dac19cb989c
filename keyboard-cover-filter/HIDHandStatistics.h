// Per-hand counts and times for the gesture recognition: fingers touching now
// and in the previous frame, fingers resting in the thumb zone, the first,
// latest and one-before-latest touch-down, the latest lift-off (where, whether
// near the edge or a thumb), the last button change and the ends of the last
// tap, scroll, swipe, scale and rotation. Times are frame times in clock ticks.
#pragma once

#include "HIDPathStates.h"
#include "HIDTimeState.h"

#include <cstdint>

namespace fendlet {

class HIDHandStatistics : public HIDTimeState {
public:
    bool processHandState(const HIDPathStates& pathStates);
    void updateStatsWithPath(const HIDParserPath& path);
    void updateStatsWithFingerPath(std::int32_t pathID, HIDPoint contactLoc, const HIDPathTimestamps& timestamps,
                                   bool isTouching, bool wasTouching, bool isResting, bool wasResting,
                                   bool wasNearEdge);
    void updateCumulativeMaxStats();
    void clear(bool perFrame);

    double timeSince(double time) const { return currentTimestamp() - time; }
    double timeSinceFingerTouch() const { return timeSince(t_recentFingerTouchDown_); }
    double timeSinceScrollEnd() const { return timeSince(t_recentScrollEnd_); }
    double timeSinceScaleEnd() const { return timeSince(t_recentScaleEnd_); }
    double timeSinceRotateEnd() const { return timeSince(t_recentRotateEnd_); }
    double timeSinceSwipeEnd() const { return timeSince(t_recentSwipeEnd_); }
    double timeSinceTwoFingerTap() const { return timeSince(t_recentTwoFingerTap_); }
    double timeSinceSingleFingerTap() const { return timeSince(t_recentSingleFingerTap_); }
    double timeSinceLastReset() const { return timeSince(t_recentReset_); }
    double timeSinceRecentFingerLiftoff() const { return timeSince(t_recentFingerLiftoff_); }
    double timeSinceLastButtonActivity() const { return timeSince(t_recentButtonActivity_); }

    double setTimeofTwoFingerTap(double t) { return t_recentTwoFingerTap_ = t; }
    double setTimeofSingleFingerTap(double t) { return t_recentSingleFingerTap_ = t; }
    double setTimeofScrollEnd(double t) { return t_recentScrollEnd_ = t; }
    double setTimeofSwipeEnd(double t) { return t_recentSwipeEnd_ = t; }
    double setTimeofScaleEnd(double t) { return t_recentScaleEnd_ = t; }
    double setTimeofRotateEnd(double t) { return t_recentRotateEnd_ = t; }

    bool lastFingerLiftedWasOnEdge() const { return recentFingerLiftedWasOnEdge_; }
    bool lastFingerLiftedWasThumb() const { return recentFingerLiftedWasThumb_; }
    bool lastFingerLiftedWasLastFingerTouched() const { return pathID_recentFingerTouched_ == pathID_recentFingerLifted_; }
    std::int32_t numFingersTouchingOrResting() const { return numFingersTouching_ + numFingersRestingInZone_; }
    double timeBetweenMostRecentTouches() const { return t_recentFingerTouchDown_ - t_previousRecentFingerTouchDown_; }

    bool engagedinGesture() const { return engagedinGesture_; }
    void setEngagedinGesture(bool v) { engagedinGesture_ = v; }
    bool twoFingersClose() const { return twoFingersClose_; }
    void setTwoFingersClose(bool v) { twoFingersClose_ = v; }
    bool palmsRemoved() const { return palmsRemoved_; }
    void setPalmsRemoved(bool v) { palmsRemoved_ = v; }
    bool werePalmsRemoved() const { return werePalmsRemoved_; }
    void setWerePalmsRemoved(bool v) { werePalmsRemoved_ = v; }
    std::int32_t handsign() const { return handsign_; }
    void setHandsign(std::int32_t v) { handsign_ = v; }
    std::int32_t pathID_recentFingerTouched() const { return pathID_recentFingerTouched_; }
    std::int32_t pathID_recentFingerLifted() const { return pathID_recentFingerLifted_; }
    std::int32_t numFingersTouching() const { return numFingersTouching_; }
    std::int32_t numFingersRestingInZone() const { return numFingersRestingInZone_; }
    std::int32_t lastNumFingersTouching() const { return lastNumFingersTouching_; }
    std::int32_t maxFingersTouching() const { return maxFingersTouching_; }
    std::int32_t numFingersReidentifiedAsPalms() const { return numFingersReidentifiedAsPalms_; }
    std::int32_t numConsecutiveLiftoffsCountingThumb() const { return numConsecutiveLiftoffsCountingThumb_; }
    std::int32_t numPaths() const { return numPaths_; }
    std::int32_t lastNumPaths() const { return lastNumPaths_; }
    std::int32_t currentButtonState() const { return currentButtonState_; }
    std::int32_t lastButtonState() const { return lastButtonState_; }
    double t_recentReset() const { return t_recentReset_; }
    double t_firstFingerTouchDown() const { return t_firstFingerTouchDown_; }
    double t_recentFingerTouchDown() const { return t_recentFingerTouchDown_; }
    double t_previousRecentFingerTouchDown() const { return t_previousRecentFingerTouchDown_; }
    double t_recentFingerLiftoff() const { return t_recentFingerLiftoff_; }
    double t_recentButtonActivity() const { return t_recentButtonActivity_; }
    double t_recentScrollEnd() const { return t_recentScrollEnd_; }
    double t_recentScaleEnd() const { return t_recentScaleEnd_; }
    double t_recentRotateEnd() const { return t_recentRotateEnd_; }
    double t_recentSwipeEnd() const { return t_recentSwipeEnd_; }
    double t_recentSingleFingerTap() const { return t_recentSingleFingerTap_; }
    double t_recentTwoFingerTap() const { return t_recentTwoFingerTap_; }
    HIDPoint previousFingerLiftoffLocation() const { return previousFingerLiftoffLocation_; }
    HIDPoint recentFingerLiftoffLocation() const { return recentFingerLiftoffLocation_; }

    // Plain setters of the counts and times (the recognisers' tests set a hand's state directly).
    void setNumFingersTouching(std::int32_t v) { numFingersTouching_ = v; }
    void setNumFingersRestingInZone(std::int32_t v) { numFingersRestingInZone_ = v; }
    void setLastNumFingersTouching(std::int32_t v) { lastNumFingersTouching_ = v; }
    void setMaxFingersTouching(std::int32_t v) { maxFingersTouching_ = v; }
    void setNumPaths(std::int32_t v) { numPaths_ = v; }
    void setCurrentButtonState(std::int32_t v) { currentButtonState_ = v; }
    void setLastButtonState(std::int32_t v) { lastButtonState_ = v; }
    void setT_firstFingerTouchDown(double t) { t_firstFingerTouchDown_ = t; }
    void setT_recentFingerTouchDown(double t) { t_recentFingerTouchDown_ = t; }
    void setT_previousRecentFingerTouchDown(double t) { t_previousRecentFingerTouchDown_ = t; }
    void setT_recentFingerLiftoff(double t) { t_recentFingerLiftoff_ = t; }
    void setT_recentButtonActivity(double t) { t_recentButtonActivity_ = t; }

private:
    bool engagedinGesture_ = false;
    bool twoFingersClose_ = false;
    bool palmsRemoved_ = false;
    bool werePalmsRemoved_ = false;
    bool recentFingerLiftedWasOnEdge_ = false;
    bool recentFingerLiftedWasThumb_ = false;
    std::int32_t handsign_ = 0;
    std::int32_t pathID_recentFingerTouched_ = 0;
    std::int32_t pathID_recentFingerLifted_ = 0;
    std::int32_t numFingersTouching_ = 0;
    std::int32_t numFingersRestingInZone_ = 0;
    std::int32_t lastNumFingersTouching_ = 0;
    std::int32_t maxFingersTouching_ = 0;
    std::int32_t numFingersReidentifiedAsPalms_ = 0;
    std::int32_t numConsecutiveLiftoffsCountingThumb_ = 0;
    std::int32_t numPaths_ = 0;
    std::int32_t lastNumPaths_ = 0;
    std::int32_t currentButtonState_ = 0;
    std::int32_t lastButtonState_ = 0;
    double t_recentReset_ = 0;
    double t_firstFingerTouchDown_ = 0;
    double t_recentFingerTouchDown_ = 0;
    double t_recentTwoFingerTap_ = 0;
    double t_recentSingleFingerTap_ = 0;
    double t_recentScrollEnd_ = 0;
    double t_recentSwipeEnd_ = 0;
    double t_recentRotateEnd_ = 0;
    double t_recentScaleEnd_ = 0;
    double t_previousRecentFingerTouchDown_ = 0;
    double t_recentFingerLiftoff_ = 0;
    double t_recentButtonActivity_ = 0;
    HIDPoint previousFingerLiftoffLocation_;
    HIDPoint recentFingerLiftoffLocation_;
};

}  // namespace fendlet
