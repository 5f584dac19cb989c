#include "HIDPathStates.h"

#include "FendletLogging.h"
#include "FendletMath.h"

#include <cmath>

namespace fendlet {

using vorn::HIDEvent;
namespace HIDField = vorn::HIDField;

namespace {

// Stable and allocation-free; the lists hold at most 13 entries.
template <class T, class Greater>
void insertionSortDescending(T* items, std::size_t n, Greater greater) {
    for (std::size_t i = 1; i < n; ++i) {
        T item = items[i];
        std::size_t j = i;
        while (j > 0 && greater(item, items[j - 1])) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

}  // namespace

std::size_t getCosineThetas(std::span<const HIDPoint> velocities, std::span<float> out) {
    const bool verbose = isInternalBuild();
    std::size_t written = 0;
    const std::size_t n = velocities.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (written == out.size()) return written;
            const HIDPoint a = velocities[i], b = velocities[j];
            const float la = length(a), lb = length(b);
            float c = 1;
            if (la > 0 && lb > 0)
                c = static_cast<float>((static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y) /
                                       (static_cast<double>(la) * lb));
            if (verbose) {
                LoggingServiceFilterVerbose().debug("%{public}s vel_inner (%f,%f)", "getCosineThetas", a.x, a.y);
                LoggingServiceFilterVerbose().debug("%{public}s cosine theta %f", "getCosineThetas", c);
            }
            out[written++] = c;
        }
    }
    return written;
}

void HIDPathStates::stampButtonChangeIfAny() {
    if (previousButtonState_ != buttonState_) {
        divingButtonChangeTimestamp_ = currentTimestamp();
        handledDivingButtonStateChange_ = false;
    }
}

void HIDPathStates::updateButtonState(const HIDEvent& event) {
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s _previous button state %d ",
                                            "-[HIDPathStates updateButtonState:]", previousButtonState_);
    stampButtonChangeIfAny();
    previousButtonState_ = buttonState_;
    buttonState_ = truncateToInt32(static_cast<double>(event.integerValueForField(HIDField::DigitizerButtonMask)));
}

bool HIDPathStates::buttonStateChanged() {
    const bool changed = previousButtonState_ != buttonState_;
    stampButtonChangeIfAny();
    return changed;
}

void HIDPathStates::postFilteringTasks(HIDEvent& event) {
    checkForRestingThumb();
    if (!makeOrBreakTouchHappened(&event)) {
        const bool verbose = isInternalBuild();
        for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
            HIDParserPath* path = getParserPathforPathID(id);
            if (!path || path->isNoTrackingStage()) continue;
            path->setIsRestingInThumbZone(restingThumbExists_ && id == bottomDivingPathIndex_ &&
                                          !(engagedinGesture_ && numTouches_ == 2));
            if (verbose)
                LoggingServiceFilterVerbose().debug(
                    "%{public}s restingthumexists %d divingpathID %d pathID %d isRestingthumbinzone %d",
                    "-[HIDPathStates postFilteringTasks:]", restingThumbExists_, bottomDivingPathIndex_, id,
                    path->isRestingInThumbZone());
        }
    }
    updateSpeedSymmetriesOfAllPaths();
    breakOutOfRestingThumbBasedOnSymmetry();
    setRestingFlag(event);
    calculateNewHandCenter(event);
}

bool HIDPathStates::makeOrBreakTouchHappened(const HIDEvent*) const {
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (path && (path->isLiftOffStage() || path->isMakeStage())) return true;
    }
    return false;
}

float HIDPathStates::getMaxThumbRestingHeight(const HIDParserPath& path) const {
    return kThumbZoneFraction * path.surfaceDimensions().y;
}

void HIDPathStates::updateDivingBoardDisplacements() {
    double earliest = 0;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isTouching() || !path->isFingerContact() || id == bottomDivingPathIndex_) continue;
        const double t = path->timestamps().t_makeTouch;
        if (earliest == 0 || t < earliest) earliest = t;
    }
    earliestNonDivingTimestamp_ = earliest;
}

void HIDPathStates::checkForRestingThumb() {
    restingThumbDidExist_ = restingThumbExists_;
    restingThumbExists_ = false;
    updateDivingBoardDisplacements();
    if (bottomDivingPathIndex_ < 1) return;
    HIDParserPath* p = getParserPath(bottomDivingPathIndex_);
    if (!p) return;
    const double tD = p->timestamps().t_makeTouch;
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s possibly diving path %d",
                                            "-[HIDPathStates checkForRestingThumb]", bottomDivingPathIndex_);
    const bool other = earliestNonDivingTimestamp_ > 0 && numNonEdgeTouches_ < 3;
    const float y = p->currentContact().position.y;
    const float h = getMaxThumbRestingHeight(*p);
    const bool candidate = other && (y < h || numFingersOnDivingButton_ == 1);
    const bool pressed = buttonState_ != 0;

    if (!handledDivingButtonStateChange_ && currentTimestamp() - divingButtonChangeTimestamp_ < kButtonChangeWindow) {
        if (buttonState_ == 0) p->setThumbMovementTimedOut(false);
        handledDivingButtonStateChange_ = true;
    }
    if (currentTimestamp() == std::max(tD, earliestNonDivingTimestamp_)) p->setThumbAboveTRZOnTouchdown(y < h);

    const bool w = other && pressed;
    bool exists = false;
    if (candidate) {
        if (w || !p->thumbAboveTRZOnTouchdown()) p->setThumbMovementTimedOut(true);
        if (!p->thumbAboveTRZOnTouchdown()) exists = true;
    } else if (w) {
        p->setThumbMovementTimedOut(true);
    }
    if (!exists) exists = buttonState_ != 0 ? other : other && p->thumbMovementTimedOut();
    if (exists) {
        restingThumbExists_ = true;
        if (isInternalBuild())
            LoggingServiceFilterVerbose().debug("%{public}s RESTING THUMB divingpathID %d",
                                                "-[HIDPathStates checkForRestingThumb]", bottomDivingPathIndex_);
    }
}

float HIDPathStates::computeSpeedSimilarity() const {
    float minimum = 10000, maximum = 0;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isTouching() || !path->isFingerOrRestingContact()) continue;
        float speed = length(path->getAverageVelocity_mm_s());
        if (speed < kMinimumCountedSpeed) speed = 0;
        if (speed < minimum) minimum = speed;
        if (speed > maximum) maximum = speed;
    }
    return maximum > 0 ? minimum / maximum : 1;
}

void HIDPathStates::updateSpeedSymmetriesOfAllPaths() {
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        HIDParserPath* path = getParserPathforPathID(id);
        if (!path) continue;
        if (path->isFingerOrRestingContact() && path->isTouching()) computePathAndFingerSpeedSymmetries(id);
        else if (!path->isTouching()) path->clearPathSpeedSymmetry();
    }
}

void HIDPathStates::computePathAndFingerSpeedSymmetries(std::int32_t pathID) {
    std::array<HIDPoint, kMaxOtherPaths + 1> velocities{};  // the desired one first
    std::array<float, kMaxOtherPaths> speeds{};
    std::size_t others = 0;
    float d = 0;
    HIDPoint desired{};
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isFingerOrRestingContact() || !path->isTouching()) continue;
        if (id == pathID) {
            d = path->dampedSpeed();
            desired = path->dampedVelocity();
        } else if (others < kMaxOtherPaths) {
            velocities[others + 1] = path->dampedVelocity();
            speeds[others] = path->dampedSpeed();
            ++others;
        }
    }
    insertionSortDescending(speeds.data(), others, [](float a, float b) { return a > b; });
    insertionSortDescending(velocities.data() + 1, others,
                            [](HIDPoint a, HIDPoint b) { return length(a) > length(b); });
    velocities[0] = desired;
    std::array<float, kMaxCosines> cosines{};
    const std::size_t n = getCosineThetas(std::span<const HIDPoint>(velocities.data(), others + 1), cosines);
    const float symmetry =
        d > 0 ? compute_2F_path_speed_symmetry(std::span<const float>(speeds.data(), others),
                                               std::span<const float>(cosines.data(), n), d)
              : 0;
    if (HIDParserPath* path = getParserPathforPathID(pathID)) path->setSpeedSymmetry(symmetry);
}

float HIDPathStates::compute_2F_path_speed_symmetry(std::span<const float> speeds, std::span<const float> cosineThetas,
                                                    float d) {
    if (speeds.empty()) return 0;
    const float s = speeds[0];
    const float sign = cosineThetas.empty() || cosineThetas[0] > 0 ? 1.0f : -1.0f;
    const float g = std::sqrt(s * d);
    const float k = d < 1 && s < 1 && speeds.size() == 1 ? 3.0f : 1.0f;
    return sign * g * k / ((s + d) * 0.5f + 1);
}

void HIDPathStates::breakOutOfRestingThumbBasedOnSymmetry() {
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        HIDParserPath* path = getParserPathforPathID(id);
        if (!path || path->isNoTrackingStage()) continue;
        speedSimilarity_ = computeSpeedSimilarity();
        const float y = path->currentContact().position.y;
        const float M = maxMotionDeltas_, N = maxMotionDeltasResting_;
        const HIDMotionVector R = motionDeltasResting_;
        const bool rotational = N == R.scale || N == R.rotate;
        const float symmetry = path->speedSymmetry();
        if (path->isRestingInThumbZone() && std::fabs(symmetry) > 0.6f && !engagedinGesture_ && M < 55) {
            if (!rotational) {
                path->setIsRestingInThumbZone(false);
            } else {
                if (y < 450 && speedSimilarity_ != 1 && speedSimilarity_ > 0.3f) path->setIsRestingInThumbZone(false);
                if (y > 450 && M > 10 && speedSimilarity_ != 1 && speedSimilarity_ > 0.6f)
                    path->setIsRestingInThumbZone(false);
            }
        }
        if (y > 400 && !rotational && symmetry > 0.8f && speedSimilarity_ > 0.7f) path->setIsRestingInThumbZone(false);
    }
}

void HIDPathStates::walkAllButLastChild(HIDEvent& event, bool resting) {
    const auto& children = event.children();
    if (children.size() == 1) return;
    const bool verbose = isInternalBuild();
    for (std::size_t i = 0; i + 1 < children.size(); ++i) {
        HIDEvent& child = *children[i];
        const std::int64_t index = child.integerValueForField(HIDField::DigitizerIndex);
        const HIDParserPath* path =
            index >= 0 && index < kMaxPathID ? getParserPathforPathID(static_cast<std::int32_t>(index) + 1) : nullptr;
        if (resting) {
            if (!path || !path->isRestingInThumbZone() || !path->isTouching() || !path->wasTouching()) continue;
            const std::int64_t mask = child.integerValueForField(HIDField::DigitizerEventMask);
            if (verbose)
                LoggingServiceFilterVerbose().debug("%{public}s restingthumb index %d eventmask %d",
                                                    "-[HIDPathStates setRestingFlag:]", index, mask);
            child.setIntegerValue(mask | kRestingFlag, HIDField::DigitizerEventMask);
            if (verbose)
                LoggingServiceFilterVerbose().debug("%{public}s after eventmask %d index %d",
                                                    "-[HIDPathStates setRestingFlag:]", mask | kRestingFlag, index);
        } else {
            if (path && path->isRestingInThumbZone()) continue;
            const double x = child.doubleValueForField(HIDField::DigitizerX);
            const double y = child.doubleValueForField(HIDField::DigitizerY);
            event.setDoubleValue(x, HIDField::DigitizerX);
            event.setDoubleValue(y, HIDField::DigitizerY);
            if (verbose)
                LoggingServiceFilterVerbose().debug("%{public}s hand center (%f, %f)",
                                                    "-[HIDPathStates calculateNewHandCenter:]", x, y);
        }
    }
}

void HIDPathStates::setRestingFlag(HIDEvent& event) { walkAllButLastChild(event, true); }

void HIDPathStates::calculateNewHandCenter(HIDEvent& event) { walkAllButLastChild(event, false); }

}  // namespace fendlet
