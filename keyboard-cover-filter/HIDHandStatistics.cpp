#include "HIDHandStatistics.h"

#include "FendletMath.h"

namespace fendlet {

bool HIDHandStatistics::processHandState(const HIDPathStates& s) {
    updateFrameTimestamp(s.currentTimestamp());
    clear(true);
    if (lastButtonState_ != currentButtonState_) t_recentButtonActivity_ = currentTimestamp();
    lastButtonState_ = currentButtonState_;
    currentButtonState_ = s.buttonState();
    for (std::int32_t id = 1; id <= HIDPathStateBasic::kMaxPathID; ++id) {
        const HIDParserPath* path = s.getParserPathforPathID(id);
        if (!path) continue;
        updateStatsWithPath(*path);
        if (path->isFingerOrRestingContact())
            updateStatsWithFingerPath(id, path->currentContact().position, path->timestamps(), path->isTouching(),
                                      path->wasTouching() && path->wasFingerOrRestingContact(),
                                      path->isRestingInThumbZone(), path->wasResting(),
                                      path->fingerLiftoffNearEdgeframeInterval());
    }
    updateCumulativeMaxStats();
    return numPaths_ > 0;
}

void HIDHandStatistics::updateStatsWithPath(const HIDParserPath& path) {
    ++numPaths_;
    if (path.wasFingerOrRestingContact() && path.isPalmContact()) ++numFingersReidentifiedAsPalms_;
}

void HIDHandStatistics::updateStatsWithFingerPath(std::int32_t pathID, HIDPoint contactLoc,
                                                  const HIDPathTimestamps& timestamps, bool isTouching,
                                                  bool wasTouching, bool isResting, bool wasResting,
                                                  bool wasNearEdge) {
    if (isTouching) {
        if (isResting) ++numFingersRestingInZone_;
        else ++numFingersTouching_;
        if (!wasTouching) {
            t_previousRecentFingerTouchDown_ = t_recentFingerTouchDown_;
            t_recentFingerTouchDown_ = timestamps.t_makeTouch;
            pathID_recentFingerTouched_ = pathID;
            if (lastNumFingersTouching_ == 0) t_firstFingerTouchDown_ = timestamps.t_makeTouch;
        }
    } else if (wasTouching) {
        if (t_recentFingerLiftoff_ < timestamps.t_breakTouch) {
            t_recentFingerLiftoff_ = timestamps.t_breakTouch;
            pathID_recentFingerLifted_ = pathID;
            previousFingerLiftoffLocation_ = recentFingerLiftoffLocation_;
            recentFingerLiftedWasThumb_ = wasResting;
            recentFingerLiftedWasOnEdge_ = wasNearEdge;
            recentFingerLiftoffLocation_ = contactLoc;
        }
        // Only grows while the parser runs; it stops at the largest count instead of wrapping.
        numConsecutiveLiftoffsCountingThumb_ = saturatingIncrement(numConsecutiveLiftoffsCountingThumb_);
    }
}

void HIDHandStatistics::updateCumulativeMaxStats() {
    if (numFingersTouching_ < 1) maxFingersTouching_ = 0;
    else if (numFingersTouching_ > maxFingersTouching_) maxFingersTouching_ = numFingersTouching_;
}

void HIDHandStatistics::clear(bool perFrame) {
    if (perFrame) {
        lastNumPaths_ = numPaths_;
        lastNumFingersTouching_ = numFingersTouching_;
        numPaths_ = numFingersTouching_ = numFingersRestingInZone_ = numFingersReidentifiedAsPalms_ = 0;
        return;
    }
    maxFingersTouching_ = lastNumPaths_ = lastNumFingersTouching_ = 0;
    t_previousRecentFingerTouchDown_ = 0;
    pathID_recentFingerTouched_ = pathID_recentFingerLifted_ = 0;
    t_recentButtonActivity_ = t_firstFingerTouchDown_ = t_recentFingerTouchDown_ = t_recentFingerLiftoff_ = 0;
    recentFingerLiftedWasThumb_ = recentFingerLiftedWasOnEdge_ = false;
    numConsecutiveLiftoffsCountingThumb_ = numPaths_ = numFingersTouching_ = 0;
    numFingersRestingInZone_ = numFingersReidentifiedAsPalms_ = 0;
    t_recentReset_ = currentTimestamp();
}

}  // namespace fendlet
