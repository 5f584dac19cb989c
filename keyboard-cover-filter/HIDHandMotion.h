// The hand-motion extractor: from the innermost and outermost touching fingers
// it derives each frame's translation, the change of the fingers' separation
// (scale) and the turn of their separation vector (rotation); it smooths the
// velocities, keeps only the dominant kind of motion, applies a dead zone,
// accumulates absolute motion over the touch sequence and hands the
// accumulated motion back to the path states. Runs once per frame after the
// hand statistics; fixed-size records only, no allocation.
#pragma once

#include "HIDFingerToPathMap.h"

#include "HID/HIDClock.h"

namespace fendlet {

class HIDHandMotion : public HIDFingerToPathMap {
public:
    static constexpr float kDeadZone = 4;

    HIDHandMotion() : timebase_(vorn::HIDClock::timebase()) {}

    void processHandMotion(HIDPathStates& pathStates, std::int32_t nTouching, std::int32_t lastnTouching,
                           std::int32_t touchingMask);
    void extractHandMotion(const HIDPathStates& pathStates, const HIDParserPath* innermost,
                           const HIDParserPath* outermost, bool areTouching, bool wereTouching);
    void extractHandMotionWithResting(const HIDPathStates& pathStates, const HIDParserPath* innermost,
                                      const HIDParserPath* outermost, bool areTouching, bool wereTouching);
    void computeSeparation_mm(const HIDPathContact& innermost, const HIDPathContact& outermost);
    static HIDMotionVector computeSeparationVector(const HIDPathContact& innermost, const HIDPathContact& outermost);

    static float getVectorMagnitude(float x, float y);
    static float getVectorDirection(float x, float y);
    static float getVectorDotProduct(HIDPoint p, float direction);
    static float scalingFromDotProduct(HIDPoint unit, HIDPoint innermost, HIDPoint outermost);
    static float rotationFromVectorProduct(HIDPoint unit, HIDPoint innermost, HIDPoint outermost);
    static float getWeightedAverage(float weight, float a, float b);

    void updateFastestFingerSpeed(const HIDPathStates& pathStates);
    void clipMotionToDominantAxes(double frameInterval);
    void computeTrackpadDominanceWeights(float* scaleWeight, float* rotationWeight) const;
    void accumulateHandMotion();
    void clearAccumulateHandMotion();
    void resetAccumulateHandMotion();
    void clearHandMotion(bool all);
    static void clear2DPlaneMotion(HIDMotionVector* v) { *v = {}; }
    bool anyPixelDeltas() const;
    float maxPixelDelta() const;
    float maxAccumPixelDelta() const;
    float maxAccumPixelDeltaResting() const;
    void setMotionDelta(float x, float y, float scale, float rotate) { motionDeltas_ = {x, y, scale, rotate}; }
    void printExtractedMotion(std::int32_t nTouching) const;

    bool startedWithTwoWidelySeparatedFingers() const { return startedWithTwoWidelySeparatedFingers_; }
    float smoothedTranslationSpeed() const { return smoothedTranslationSpeed_; }
    float maxFingerSpeed() const { return maxFingerSpeed_; }
    float averageMaxFingerSpeed() const { return averageMaxFingerSpeed_; }
    float lastMaxFingerSpeed() const { return lastMaxFingerSpeed_; }
    float nondominantAxesRatio() const { return nondominantAxesRatio_; }
    float speedSimilarity() const { return speedSimilarity_; }
    float innermostOutermostSeparation_mm() const { return innermostOutermostSeparation_mm_; }
    float innermostOutermostVerticalSeparation_mm() const { return innermostOutermostVerticalSeparation_mm_; }
    float maxInnermostOutermostVerticalSeparation_mm() const { return maxInnermostOutermostVerticalSeparation_mm_; }
    double tLastPixelDelta() const { return tLastPixelDelta_; }
    HIDPoint handCentroid() const { return handCentroid_; }
    HIDMotionVector absoluteLocation() const { return absoluteLocation_; }
    HIDMotionVector pixelDeltas() const { return pixelDeltas_; }
    void setPixelDeltas(HIDMotionVector v) { pixelDeltas_ = v; }
    HIDMotionVector pixelDeltasWithResting() const { return pixelDeltasWithResting_; }
    HIDMotionVector motionDeltas() const { return motionDeltas_; }
    HIDMotionVector velocity() const { return velocity_; }
    HIDMotionVector smoothedVelocity() const { return smoothedVelocity_; }
    void setSmoothedVelocity(HIDMotionVector v) { smoothedVelocity_ = v; }
    HIDMotionVector smoothedClippedVelocity() const { return smoothedClippedVelocity_; }
    HIDMotionVector accumulatedDeltas() const { return accumulatedDeltas_; }
    HIDMotionVector accumulatedDeltasWithResting() const { return accumulatedDeltasWithResting_; }
    void setInnermostOutermostSeparation_mm(float v) { innermostOutermostSeparation_mm_ = v; }
    void setInnermostOutermostVerticalSeparation_mm(float v) { innermostOutermostVerticalSeparation_mm_ = v; }
    void setAccumulatedDeltas(HIDMotionVector v) { accumulatedDeltas_ = v; }
    void setLastMaxFingerSpeed(float v) { lastMaxFingerSpeed_ = v; }
    void setVelocity(HIDMotionVector v) { velocity_ = v; }

private:
    bool startedWithTwoWidelySeparatedFingers_ = false;
    float smoothedTranslationSpeed_ = 0;
    float maxFingerSpeed_ = 0;
    float averageMaxFingerSpeed_ = 0;
    float lastMaxFingerSpeed_ = 0;
    float nondominantAxesRatio_ = 0;
    float speedSimilarity_ = 0;
    float innermostOutermostSeparation_mm_ = 0;
    float innermostOutermostVerticalSeparation_mm_ = 0;
    float maxInnermostOutermostVerticalSeparation_mm_ = 0;
    double tLastPixelDelta_ = 0;
    HIDPoint handCentroid_;
    HIDMotionVector absoluteLocation_;
    HIDMotionVector pixelDeltas_;
    HIDMotionVector pixelDeltasWithResting_;
    HIDMotionVector motionDeltas_;
    HIDMotionVector velocity_;
    HIDMotionVector smoothedVelocity_;
    HIDMotionVector smoothedClippedVelocity_;
    HIDMotionVector accumulatedDeltas_;
    HIDMotionVector accumulatedDeltasWithResting_;
    HIDMotionVector deltas_mm_s_;
    HIDMotionVector velocity_mm_s_;
    vorn::HIDTimebase timebase_;
};

}  // namespace fendlet
