// One path slot: follows the contact that the digitizer reports under one
// contact index from frame to frame, with its stage (landed, touching, lifted),
// a hysteresis-filtered position, per-frame displacement, a damped velocity and
// the resting-thumb flags that the post-filtering sets.
//
//   path.updateCurPrevContactsWith(child, frameTime);
//   path.filterContactForScreenUI(newContactLanded);
//   if (path.isTouching()) ... path.pixelDelta() ...
//
// Positions are in surface units (tenths of a millimetre) with y flipped:
// y = height × (1 − the event's Y). Owned and fed by HIDPathStateBasic.
#pragma once

#include "HIDGeometry.h"

#include "HID/HIDClock.h"
#include "HID/HIDEvent.h"

#include <cstdint>

namespace fendlet {

struct HIDPathContact {
    std::int32_t fingerTipSwitch = 0;
    std::int32_t fingerConfidence = 0;
    std::int32_t path_id = 0;
    std::int32_t finger_id = 0;
    HIDPoint velocity;
    double device_timestamp = 0;
    HIDPoint position;
};

struct HIDPathTimestamps {
    double t_cleanStartInRange = 0;
    double t_startInRange = 0;
    double t_makeTouch = 0;
    double t_startHover = 0;
    double t_endHover = 0;
    double t_breakTouch = 0;
    double t_endOutRange = 0;
};

class HIDParserPath {
public:
    static constexpr float kHysteresisRadius = 0.05f;
    static constexpr double kMinimumIncrement = 0.025;
    static constexpr std::int64_t kPalmTransducerType = 3;

    HIDParserPath() : HIDParserPath(0, 0) {}
    HIDParserPath(float height, float width);

    void updateCurPrevContactsWith(const vorn::HIDEvent& child, double time);
    void filterContactForScreenUI(bool newContactLanded);
    void clear();

    // Stages. The names are the system's: isLiftOffStage answers for the
    // landing, isMakeStage for the lift.
    bool isNewContact() const { return current_.fingerTipSwitch == 1 && previous_.fingerTipSwitch == 0; }
    bool isLiftOffStage() const { return isNewContact(); }
    bool isMakeStage() const { return current_.fingerTipSwitch == 0 && previous_.fingerTipSwitch == 1; }
    bool isNoTrackingStage() const { return current_.fingerTipSwitch == 0; }
    bool isTouching() const { return current_.fingerTipSwitch != 0; }
    bool wasTouching() const { return previous_.fingerTipSwitch != 0; }
    bool isFingerOrRestingContact() const { return current_.fingerConfidence != 0; }
    bool wasFingerOrRestingContact() const { return previous_.fingerConfidence != 0; }
    bool isPalmContact() const { return current_.fingerConfidence == 0; }
    bool isFingerContact() const { return !isRestingInThumbZone_ && isFingerOrRestingContact(); }
    bool wasResting() const { return wasRestingInThumbZone_; }
    bool isEdgeContact() const;
    bool isContactOnDivingButton() const;

    void setRestingInThumbZone(bool resting);
    void setIsRestingInThumbZone(bool resting) { isRestingInThumbZone_ = resting; }
    void setRestingContact(bool resting) { isResting_ = resting; }
    void clearPathSpeedSymmetry() { speedSymmetry_ = 0; }

    void setPeakDisplacement();
    void updatePathStageTimestamps(double time);
    void updateDampedVelocity(bool newContactLanded);
    void weakenDampedVelocity(float factor);
    static bool applyMinimumIncrementHysteresis(float value, float* center, float previousQuantized, float radius);
    static bool applyAbsolutePixelHysteresis(HIDPoint value, HIDPoint* center, HIDPoint previousQuantized,
                                             float radius);
    HIDPoint getAverageVelocity_mm_s() const;
    bool fingerLiftoffNearEdgeframeInterval() const;
    static void clearTimestamps(HIDPathTimestamps* timestamps);

    const HIDPathContact& currentContact() const { return current_; }
    const HIDPathContact& previousContact() const { return previous_; }
    HIDPathContact& getCurrentContact() { return current_; }
    HIDPathContact& getPreviousContact() { return previous_; }

    bool isResting() const { return isResting_; }
    bool isRestingInThumbZone() const { return isRestingInThumbZone_; }
    bool wasRestingInThumbZone() const { return wasRestingInThumbZone_; }
    bool thumbMovementTimedOut() const { return thumbMovementTimedOut_; }
    void setThumbMovementTimedOut(bool v) { thumbMovementTimedOut_ = v; }
    bool thumbAboveTRZOnTouchdown() const { return thumbAboveTRZOnTouchdown_; }
    void setThumbAboveTRZOnTouchdown(bool v) { thumbAboveTRZOnTouchdown_ = v; }
    float engagedSpeed() const { return engagedSpeed_; }
    float speedSymmetry() const { return speedSymmetry_; }  // the two-finger speed symmetry
    void setSpeedSymmetry(float v) { speedSymmetry_ = v; }
    float dampedSpeed() const { return dampedSpeed_; }
    float peakDisplacement() const { return peakDisplacement_; }
    HIDPoint surfaceDimensions() const { return surfaceDimensions_; }
    HIDPoint initialPosition() const { return initialPosition_; }
    HIDPoint longTermPosition() const { return longTermPosition_; }
    HIDPoint stablePositionForUI() const { return stablePositionForUI_; }
    HIDPoint previousStablePositionForUI() const { return previousStablePositionForUI_; }
    HIDPoint hysteresisCenter() const { return hysteresisCenter_; }
    HIDPoint ellipseHysteresisOffset() const { return ellipseHysteresisOffset_; }
    HIDPoint pixelDelta() const { return pixelDelta_; }
    HIDPoint cumulativeDeltas() const { return cumulativeDeltas_; }
    HIDPoint engagedVelocity() const { return engagedVelocity_; }
    HIDPoint dampedVelocity() const { return dampedVelocity_; }
    void setDampedVelocity(HIDPoint v) { dampedVelocity_ = v; }
    void setDampedSpeed(float s) { dampedSpeed_ = s; }
    const HIDPathTimestamps& timestamps() const { return timestamps_; }

private:
    HIDPathContact current_;
    HIDPathContact previous_;
    bool isResting_ = false;
    bool isRestingInThumbZone_ = false;
    bool wasRestingInThumbZone_ = false;
    bool thumbMovementTimedOut_ = false;
    bool thumbAboveTRZOnTouchdown_ = false;
    float engagedSpeed_ = 0;
    float speedSymmetry_ = 0;
    float dampedSpeed_ = 0;
    float peakDisplacement_ = 0;
    HIDPoint surfaceDimensions_;
    HIDPoint initialPosition_;
    HIDPoint longTermPosition_;
    HIDPoint stablePositionForUI_;
    HIDPoint previousStablePositionForUI_;
    HIDPoint hysteresisCenter_;
    HIDPoint ellipseHysteresisOffset_;
    HIDPoint pixelDelta_;
    HIDPoint cumulativeDeltas_;
    HIDPoint engagedVelocity_;
    HIDPoint dampedVelocity_;
    HIDPathTimestamps timestamps_;
    vorn::HIDTimebase timebase_;
};

}  // namespace fendlet
