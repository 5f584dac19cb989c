#include "HIDParserPath.h"

#include "FendletLogging.h"
#include "FendletMath.h"

#include <cmath>

namespace fendlet {

using vorn::HIDEvent;
namespace HIDField = vorn::HIDField;

HIDParserPath::HIDParserPath(float height, float width)
    : surfaceDimensions_{width, height}, timebase_(vorn::HIDClock::timebase()) {}

void HIDParserPath::updateCurPrevContactsWith(const HIDEvent& child, double time) {
    previous_ = current_;
    current_.device_timestamp = time;
    current_.fingerConfidence = child.integerValueForField(HIDField::DigitizerType) == kPalmTransducerType ? 0 : 1;
    current_.fingerTipSwitch = truncateToInt32(static_cast<double>(child.integerValueForField(HIDField::DigitizerTouch)));
    // The caller has checked the index against the slots (0 to 13).
    const auto index = static_cast<std::int32_t>(child.integerValueForField(HIDField::DigitizerIndex));
    current_.path_id = index + 1;
    current_.finger_id = index + 2;
    const float x = static_cast<float>(child.doubleValueForField(HIDField::DigitizerX));
    const float y = static_cast<float>(child.doubleValueForField(HIDField::DigitizerY));
    current_.position = {surfaceDimensions_.x * x, surfaceDimensions_.y * (1.0f - y)};

    if (previous_.position.x != 0 && previous_.position.y != 0)
        current_.velocity = current_.position - previous_.position;

    if (previous_.fingerTipSwitch == 0) {
        initialPosition_ = current_.position;
        longTermPosition_ = current_.position;
        peakDisplacement_ = 0;
    }
    setPeakDisplacement();
    updatePathStageTimestamps(time);
}

void HIDParserPath::setPeakDisplacement() {
    const float d = length(current_.position - initialPosition_);
    if (d > peakDisplacement_) peakDisplacement_ = d;
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s initial position (%f, %f) current (%f, %f)",
                                            "-[HIDParserPath setPeakDisplacement]", initialPosition_.x,
                                            initialPosition_.y, current_.position.x, current_.position.y);
}

void HIDParserPath::updatePathStageTimestamps(double time) {
    if (current_.fingerTipSwitch == 1 && previous_.fingerTipSwitch == 0) {
        timestamps_.t_makeTouch = time;
    } else if (current_.fingerTipSwitch == 0 && previous_.fingerTipSwitch == 1 &&
               timestamps_.t_makeTouch >= timestamps_.t_breakTouch) {
        timestamps_.t_breakTouch = time;
    }
}

bool HIDParserPath::isEdgeContact() const {
    const float w = surfaceDimensions_.x, h = surfaceDimensions_.y;
    const HIDPoint p = current_.position;
    const bool central = w / 5 < p.x && p.x < 4 * w / 5 && 0.25f * h < p.y && p.y < 4 * h / 5;
    return !central;
}

bool HIDParserPath::isContactOnDivingButton() const { return current_.position.y > 0.5f * surfaceDimensions_.y; }

void HIDParserPath::setRestingInThumbZone(bool resting) {
    wasRestingInThumbZone_ = isRestingInThumbZone_;
    isRestingInThumbZone_ = resting;
}

void HIDParserPath::filterContactForScreenUI(bool newContactLanded) {
    const HIDPoint zero{};
    if (isNewContact() || current_.position == zero || previous_.position == zero ||
        current_.path_id != previous_.path_id) {
        previousStablePositionForUI_ = stablePositionForUI_;
        hysteresisCenter_ = current_.position;
        stablePositionForUI_ = current_.position;
        initialPosition_ = current_.position;
        longTermPosition_ = current_.position;
        pixelDelta_ = {};
        cumulativeDeltas_ = {};
    } else if (isTouching()) {
        const HIDPoint oldCenter = hysteresisCenter_;
        applyAbsolutePixelHysteresis(current_.position, &hysteresisCenter_, previous_.position, kHysteresisRadius);
        pixelDelta_ = hysteresisCenter_ - oldCenter;
        cumulativeDeltas_ = cumulativeDeltas_ + pixelDelta_;
        current_.position = hysteresisCenter_;
        if (isInternalBuild())
            LoggingServiceFilterVerbose().debug(
                "%{public}s hysteresis center (%f,%f), pulled_hysteresis_center (%f,%f) path_id %d",
                "-[HIDParserPath filterContactForScreenUI:]", oldCenter.x, oldCenter.y, hysteresisCenter_.x,
                hysteresisCenter_.y, current_.path_id);
    }
    engagedVelocity_ = current_.velocity;
    engagedSpeed_ = length(engagedVelocity_);
    updateDampedVelocity(newContactLanded);
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug(
            "%{public}s Current position (%f,%f), Previous position (%f,%f) pixel delta (%f, %f) path_id %d",
            "-[HIDParserPath filterContactForScreenUI:]", current_.position.x, current_.position.y,
            previous_.position.x, previous_.position.y, pixelDelta_.x, pixelDelta_.y, current_.path_id);
}

bool HIDParserPath::applyMinimumIncrementHysteresis(float value, float* center, float previousQuantized,
                                                    float radius) {
    const float d = value - *center;
    float n;
    if (d > radius) n = value - radius;
    else if (d < -radius) n = value + radius;
    else return false;
    if (n == previousQuantized)
        n = static_cast<float>(static_cast<double>(n) + (d > radius ? kMinimumIncrement : -kMinimumIncrement));
    *center = n;
    return true;
}

bool HIDParserPath::applyAbsolutePixelHysteresis(HIDPoint value, HIDPoint* center, HIDPoint previousQuantized,
                                                 float radius) {
    const bool movedX = applyMinimumIncrementHysteresis(value.x, &center->x, previousQuantized.x, radius);
    const bool movedY = applyMinimumIncrementHysteresis(value.y, &center->y, previousQuantized.y, radius);
    return movedX || movedY;
}

void HIDParserPath::weakenDampedVelocity(float factor) {
    dampedVelocity_ = {dampedVelocity_.x * factor, dampedVelocity_.y * factor};
    dampedSpeed_ *= factor;
}

void HIDParserPath::updateDampedVelocity(bool newContactLanded) {
    if (isMakeStage()) weakenDampedVelocity(0);
    else if (newContactLanded) weakenDampedVelocity(0.5f);
    double dt = 0;
    if (previous_.device_timestamp != 0)
        dt = static_cast<double>(static_cast<float>(current_.device_timestamp - previous_.device_timestamp));
    const std::uint64_t ms = ticksToWholeMilliseconds(dt, timebase_);
    const float a = static_cast<float>(std::exp2(-static_cast<double>(ms) / 14.0));
    dampedVelocity_ = {dampedVelocity_.x * a + current_.velocity.x * (1 - a),
                       dampedVelocity_.y * a + current_.velocity.y * (1 - a)};
    dampedSpeed_ = length(dampedVelocity_);
}

HIDPoint HIDParserPath::getAverageVelocity_mm_s() const {
    return {0.5f * current_.velocity.x + 0.5f * previous_.velocity.x,
            0.5f * current_.velocity.y + 0.5f * previous_.velocity.y};
}

bool HIDParserPath::fingerLiftoffNearEdgeframeInterval() const {
    if (isTouching() || !wasTouching() || previous_.fingerConfidence == 0) return false;
    // The velocity is a displacement per frame, so the interval between the two
    // frames is one frame.
    const float extrapolatedY = previous_.position.y + previous_.velocity.y;
    return !(extrapolatedY > 0.25f * surfaceDimensions_.y);
}

void HIDParserPath::clear() {
    current_ = {};
    previous_ = {};
    dampedVelocity_ = {};
    dampedSpeed_ = 0;
    initialPosition_ = {};
    longTermPosition_ = {};
    stablePositionForUI_ = {};
    previousStablePositionForUI_ = {};
    hysteresisCenter_ = {};
    pixelDelta_ = {};
    cumulativeDeltas_ = {};
}

void HIDParserPath::clearTimestamps(HIDPathTimestamps* timestamps) {
    if (!timestamps) return;
    const double keep = timestamps->t_cleanStartInRange;
    *timestamps = {};
    timestamps->t_cleanStartInRange = keep;
}

}  // namespace fendlet
