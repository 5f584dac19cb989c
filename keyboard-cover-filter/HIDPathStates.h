// Finishes each frame's contact state after the contacts are taken in: follows
// the button mask, decides whether the bottom diving contact is a thumb resting
// on the surface (which then takes no part in pointer and gesture motion),
// measures how alike the fingers' speeds are, releases a supposed resting thumb
// that moves together with another finger, and writes the resting flag and a
// hand position back into the digitizer event.
//
// The parser runs updateButtonState and postFilteringTasks as steps 2 and 3 of
// every frame; the hand motion writes its accumulated motion back here later in
// the frame, so the post-filtering sees the previous frame's values.
#pragma once

#include "HIDPathStateBasic.h"

#include <array>
#include <cstddef>
#include <span>

namespace fendlet {

// The cosines between every pair of the velocities, in pair order (0,1),
// (0,2), ..., (1,2), ...: 1 for a pair with a zero-length velocity. Writes at
// most out.size() cosines and answers how many it wrote.
std::size_t getCosineThetas(std::span<const HIDPoint> velocities, std::span<float> out);

class HIDPathStates : public HIDPathStateBasic {
public:
    static constexpr float kThumbZoneFraction = 0.45f;
    static constexpr double kButtonChangeWindow = 0.1;  // ticks
    static constexpr float kMinimumCountedSpeed = 1.0f;
    static constexpr std::int64_t kRestingFlag = 0x200;
    static constexpr std::size_t kMaxOtherPaths = kMaxPathID - 1;
    static constexpr std::size_t kMaxCosines = (kMaxOtherPaths + 1) * kMaxOtherPaths / 2;

    HIDPathStates(float height, float width) : HIDPathStateBasic(height, width) {}

    void updateButtonState(const vorn::HIDEvent& event);
    void postFilteringTasks(vorn::HIDEvent& event);
    bool buttonStateChanged();

    void checkForRestingThumb();
    void updateDivingBoardDisplacements();
    void updateSpeedSymmetriesOfAllPaths();
    void breakOutOfRestingThumbBasedOnSymmetry();
    void setRestingFlag(vorn::HIDEvent& event);
    void calculateNewHandCenter(vorn::HIDEvent& event);
    bool makeOrBreakTouchHappened(const vorn::HIDEvent* event) const;
    float getMaxThumbRestingHeight(const HIDParserPath& path) const;
    float computeSpeedSimilarity() const;
    void computePathAndFingerSpeedSymmetries(std::int32_t pathID);
    static float compute_2F_path_speed_symmetry(std::span<const float> speeds, std::span<const float> cosineThetas,
                                                float desiredPathSpeed);

    bool restingThumbExists() const { return restingThumbExists_; }
    bool restingThumbDidExist() const { return restingThumbDidExist_; }
    bool engagedinGesture() const { return engagedinGesture_; }
    void setEngagedinGesture(bool v) { engagedinGesture_ = v; }
    bool handledDivingButtonStateChange() const { return handledDivingButtonStateChange_; }
    std::int32_t buttonState() const { return buttonState_; }
    std::int32_t previousButtonState() const { return previousButtonState_; }
    float speedSimilarity() const { return speedSimilarity_; }
    void setSpeedSimilarity(float v) { speedSimilarity_ = v; }
    float maxMotionDeltas() const { return maxMotionDeltas_; }
    void setMaxMotionDeltas(float v) { maxMotionDeltas_ = v; }
    float maxMotionDeltasResting() const { return maxMotionDeltasResting_; }
    void setMaxMotionDeltasResting(float v) { maxMotionDeltasResting_ = v; }
    double divingButtonChangeTimestamp() const { return divingButtonChangeTimestamp_; }
    double earliestNonDivingTimestamp() const { return earliestNonDivingTimestamp_; }
    HIDMotionVector motionDeltas() const { return motionDeltas_; }
    void setMotionDeltas(HIDMotionVector v) { motionDeltas_ = v; }
    HIDMotionVector motionDeltasResting() const { return motionDeltasResting_; }
    void setMotionDeltasResting(HIDMotionVector v) { motionDeltasResting_ = v; }

private:
    void stampButtonChangeIfAny();
    void walkAllButLastChild(vorn::HIDEvent& event, bool resting);

    bool restingThumbExists_ = false;
    bool restingThumbDidExist_ = false;
    bool engagedinGesture_ = false;
    bool handledDivingButtonStateChange_ = false;
    std::int32_t buttonState_ = 0;
    std::int32_t previousButtonState_ = 0;
    float speedSimilarity_ = 0;
    float maxMotionDeltas_ = 0;
    float maxMotionDeltasResting_ = 0;
    double divingButtonChangeTimestamp_ = 0;
    double earliestNonDivingTimestamp_ = 0;
    HIDMotionVector motionDeltas_;
    HIDMotionVector motionDeltasResting_;
};

}  // namespace fendlet
