#include "HIDHandMotion.h"

#include "FendletLogging.h"
#include "FendletMath.h"

#include <algorithm>
#include <cmath>

namespace fendlet {

namespace {

const HIDPathContact kNoContact{};

const HIDPathContact& contactOf(const HIDParserPath* path) { return path ? path->currentContact() : kNoContact; }
const HIDPathContact& previousOf(const HIDParserPath* path) { return path ? path->previousContact() : kNoContact; }
HIDPoint pixelDeltaOf(const HIDParserPath* path) { return path ? path->pixelDelta() : HIDPoint{}; }
HIDPoint engagedVelocityOf(const HIDParserPath* path) { return path ? path->engagedVelocity() : HIDPoint{}; }

float maxAbsComponent(const HIDMotionVector& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.scale), std::fabs(v.rotate)});
}

// With both reference fingers touching in this frame and the last, the hand's
// deltas are their mean, the change of their separation and its turn.
void twoFingerDeltas(const HIDParserPath* I, const HIDParserPath* O, const HIDMotionVector& separation,
                     HIDMotionVector& d, bool logged) {
    const HIDPoint u{separation.x / separation.scale, separation.y / separation.scale};
    const float prev = length(previousOf(I).position - previousOf(O).position);
    const HIDPoint od = pixelDeltaOf(O), id = pixelDeltaOf(I);
    d.x = (od.x + d.x) * 0.5f;
    d.y = (od.y + d.y) * 0.5f;
    d.scale = separation.scale - prev;
    d.rotate = HIDHandMotion::rotationFromVectorProduct(u, id, od);
    if (logged && isInternalBuild()) {
        const char* method = "-[HIDHandMotion extractHandMotion:innermostPath:outermostPath:areTouching:wereTouching:]";
        LoggingServiceFilterVerbose().debug("%{public}s GESTURE : separation %f - previous_sep %f", method,
                                            separation.scale, prev);
        LoggingServiceFilterVerbose().debug(
            "%{public}s GESTURE : normalized separation (%f,%f)  delta_innermost (%f,%f) delta_outermost (%f,%f)",
            method, u.x, u.y, id.x, id.y, od.x, od.y);
    }
}

bool bothTouchedTwice(const HIDPathContact& ip, const HIDPathContact& op, bool areTouching, bool wereTouching) {
    return areTouching && wereTouching && ip.path_id != 0 && op.path_id != 0;
}

float deadZone(float c) {
    if (std::fabs(c) < HIDHandMotion::kDeadZone) return 0;
    return c > 0 ? c - HIDHandMotion::kDeadZone : c + HIDHandMotion::kDeadZone;
}

}  // namespace

float HIDHandMotion::getVectorMagnitude(float x, float y) { return std::sqrt(x * x + y * y); }

float HIDHandMotion::getVectorDirection(float x, float y) {
    return static_cast<float>(std::atan2(-static_cast<double>(y), static_cast<double>(x)));
}

float HIDHandMotion::getVectorDotProduct(HIDPoint p, float theta) {
    return p.x * std::cos(theta) - p.y * std::sin(theta);
}

float HIDHandMotion::scalingFromDotProduct(HIDPoint u, HIDPoint a, HIDPoint b) {
    return (u.x * b.x + u.y * b.y) - (u.x * a.x + u.y * a.y);
}

float HIDHandMotion::rotationFromVectorProduct(HIDPoint u, HIDPoint a, HIDPoint b) {
    return (u.y * b.x - u.x * b.y) - (u.y * a.x - u.x * a.y);
}

float HIDHandMotion::getWeightedAverage(float w, float a, float b) {
    return static_cast<float>((1.0 - w) * static_cast<double>(b) + static_cast<double>(w) * a);
}

void HIDHandMotion::processHandMotion(HIDPathStates& p, std::int32_t nTouching, std::int32_t lastnTouching,
                                      std::int32_t) {
    updateFingerPathMappings(p);
    if (p.restingThumbExists() != p.restingThumbDidExist() || p.numTouches() != p.lastNumTouches()) {
        lastMaxFingerSpeed_ = maxFingerSpeed_;
        maxFingerSpeed_ = 0;
    }
    if (nTouching < 1) {
        clearHandMotion(false);
        maxInnermostOutermostVerticalSeparation_mm_ = 0;
    } else {
        updateFastestFingerSpeed(p);
        if (nTouching != lastnTouching) {
            smoothedVelocity_ = {};
            clearAccumulateHandMotion();
        }
        const HIDParserPath* i = getInnermostTouchingPath(p, false);
        const HIDParserPath* o = getOutermostTouchingPath(p, false);
        bool areTouching = i && i->isTouching() && o && o->isTouching();
        bool wereTouching = i && i->wasTouching() && o && o->wasTouching();
        extractHandMotion(p, i, o, areTouching, wereTouching);

        const HIDParserPath* ir = getInnermostTouchingPath(p, true);
        const HIDParserPath* orr = getOutermostTouchingPath(p, true);
        areTouching = ir && ir->isTouching() && orr && orr->isTouching();
        wereTouching = ir && ir->wasTouching() && orr && orr->wasTouching();
        extractHandMotionWithResting(p, ir, orr, areTouching, wereTouching);

        if (nTouching == 1 && p.restingThumbExists())
            computeSeparation_mm(contactOf(i), contactOf(p.getParserPathforPathID(p.bottomDivingPathIndex())));
        if (anyPixelDeltas()) tLastPixelDelta_ = p.currentTimestamp();
    }
    clipMotionToDominantAxes(p.currentTimestamp() - p.previousTimestamp());
    accumulateHandMotion();
    p.setMotionDeltasResting(accumulatedDeltasWithResting_);
    p.setMaxMotionDeltasResting(maxAccumPixelDeltaResting());
    printExtractedMotion(nTouching);
    p.setMotionDeltas(accumulatedDeltas_);
    p.setMaxMotionDeltas(maxAccumPixelDelta());
    p.setSpeedSimilarity(speedSimilarity_);
    p.calculateCentroidOfPaths(&handCentroid_);
}

void HIDHandMotion::extractHandMotion(const HIDPathStates& p, const HIDParserPath* I, const HIDParserPath* O,
                                      bool areTouching, bool wereTouching) {
    pixelDeltas_ = {};
    velocity_ = {};
    innermostOutermostSeparation_mm_ = 0;
    innermostOutermostVerticalSeparation_mm_ = 0;
    const HIDPathContact& ic = contactOf(I);
    const HIDPathContact& oc = contactOf(O);
    const HIDPathContact& ip = previousOf(I);
    const HIDPathContact& op = previousOf(O);
    if (ic.path_id != 0) {
        const HIDPoint ev = engagedVelocityOf(I);
        velocity_.x += ev.x;
        velocity_.y += ev.y;
        absoluteLocation_.x = ic.position.x;
        absoluteLocation_.y = ic.position.y;
        if (areTouching && ip.path_id != 0) {
            const HIDPoint d = pixelDeltaOf(I);
            pixelDeltas_.x += d.x;
            pixelDeltas_.y += d.y;
        }
    }
    if (ic.path_id != oc.path_id && oc.path_id != 0) {
        const HIDMotionVector s = computeSeparationVector(ic, oc);
        computeSeparation_mm(ic, oc);
        absoluteLocation_.scale = s.scale;
        absoluteLocation_.rotate = s.rotate;
        absoluteLocation_.x = (oc.position.x + absoluteLocation_.x) * 0.5f;
        absoluteLocation_.y = (oc.position.y + absoluteLocation_.y) * 0.5f;
        const HIDPoint ov = engagedVelocityOf(O);
        velocity_.x = (ov.x + velocity_.x) * 0.5f;
        velocity_.y = (ov.y + velocity_.y) * 0.5f;
        if (s.scale > 0) {
            const HIDPoint u{s.x / s.scale, s.y / s.scale};
            velocity_.scale = scalingFromDotProduct(u, engagedVelocityOf(I), ov);
            velocity_.rotate = rotationFromVectorProduct(u, engagedVelocityOf(I), ov);
            if (bothTouchedTwice(ip, op, areTouching, wereTouching)) twoFingerDeltas(I, O, s, pixelDeltas_, true);
        }
    } else {
        absoluteLocation_.scale = 0;
        absoluteLocation_.rotate = 0;
    }
    speedSimilarity_ = p.speedSimilarity();
}

void HIDHandMotion::extractHandMotionWithResting(const HIDPathStates&, const HIDParserPath* I,
                                                 const HIDParserPath* O, bool areTouching, bool wereTouching) {
    pixelDeltasWithResting_ = {};
    const HIDPathContact& ic = contactOf(I);
    const HIDPathContact& oc = contactOf(O);
    const HIDPathContact& ip = previousOf(I);
    const HIDPathContact& op = previousOf(O);
    if (ic.path_id != 0 && areTouching && ip.path_id != 0) {
        const HIDPoint d = pixelDeltaOf(I);
        pixelDeltasWithResting_.x += d.x;
        pixelDeltasWithResting_.y += d.y;
    }
    if (ic.path_id != oc.path_id && oc.path_id != 0) {
        const HIDMotionVector s = computeSeparationVector(ic, oc);
        if (s.scale > 0 && bothTouchedTwice(ip, op, areTouching, wereTouching))
            twoFingerDeltas(I, O, s, pixelDeltasWithResting_, false);
    }
}

void HIDHandMotion::computeSeparation_mm(const HIDPathContact& a, const HIDPathContact& b) {
    const float v = std::fabs(b.position.y - a.position.y);
    innermostOutermostVerticalSeparation_mm_ = v;
    if (v > maxInnermostOutermostVerticalSeparation_mm_) maxInnermostOutermostVerticalSeparation_mm_ = v;
    innermostOutermostSeparation_mm_ = length(b.position - a.position);
}

HIDMotionVector HIDHandMotion::computeSeparationVector(const HIDPathContact& a, const HIDPathContact& b) {
    const HIDPoint s = b.position - a.position;
    return {s.x, s.y, getVectorMagnitude(s.x, s.y), getVectorDirection(s.x, s.y)};
}

void HIDHandMotion::updateFastestFingerSpeed(const HIDPathStates& p) {
    if (maxFingerSpeed_ < p.maxFingerSpeed()) maxFingerSpeed_ = p.maxFingerSpeed();
    const std::uint64_t ms = ticksToWholeMilliseconds(p.frameInterval(), timebase_);
    const float d = static_cast<float>(std::exp2(static_cast<double>(ms) / -14.0));
    averageMaxFingerSpeed_ = maxFingerSpeed_ * d + p.maxFingerSpeed() * (1 - d);
}

void HIDHandMotion::clipMotionToDominantAxes(double frameInterval) {
    const std::uint64_t ms = ticksToWholeMilliseconds(frameInterval, timebase_);
    const float alpha = static_cast<float>(1.0 - std::exp(static_cast<double>(ms) / static_cast<double>(-0.03f)));
    nondominantAxesRatio_ = 1;
    smoothedVelocity_.x = getWeightedAverage(alpha, velocity_.x, smoothedVelocity_.x);
    smoothedVelocity_.y = getWeightedAverage(alpha, velocity_.y, smoothedVelocity_.y);
    smoothedVelocity_.scale = getWeightedAverage(alpha, velocity_.scale, smoothedVelocity_.scale);
    smoothedVelocity_.rotate = getWeightedAverage(alpha, velocity_.rotate, smoothedVelocity_.rotate);
    smoothedTranslationSpeed_ =
        getWeightedAverage(alpha, getVectorMagnitude(velocity_.x, velocity_.y), smoothedTranslationSpeed_);

    float wS = 1, wR = 1;
    computeTrackpadDominanceWeights(&wS, &wR);
    const float S = wS * std::fabs(smoothedVelocity_.scale);
    const float R = wR * std::fabs(smoothedVelocity_.rotate);
    const float G = S > R ? S : R;
    const float T = smoothedTranslationSpeed_;
    smoothedClippedVelocity_ = smoothedVelocity_;
    if (T > G) {
        if (T > 0) nondominantAxesRatio_ = G / T;
        smoothedClippedVelocity_.scale = 0;
        smoothedClippedVelocity_.rotate = 0;
    } else {
        if (G > 0) nondominantAxesRatio_ = T / G;
        for (HIDMotionVector* v : {&smoothedClippedVelocity_, &pixelDeltas_, &pixelDeltasWithResting_}) {
            v->x = 0;
            v->y = 0;
            if (S > R) v->rotate = 0;
            else if (R > S) v->scale = 0;
        }
    }
    smoothedClippedVelocity_ = {deadZone(smoothedClippedVelocity_.x), deadZone(smoothedClippedVelocity_.y),
                                deadZone(smoothedClippedVelocity_.scale), deadZone(smoothedClippedVelocity_.rotate)};
}

void HIDHandMotion::computeTrackpadDominanceWeights(float* scaleWeight, float* rotationWeight) const {
    const float d = innermostOutermostSeparation_mm_;
    float w = 0.45f;
    if (d > 55) w = 1.45f;
    else if (d > 35) w = (d - 35) / 20 + 0.45f;
    float wS = w;
    const HIDMotionVector& sm = smoothedVelocity_;
    if (sm.scale < 0 && sm.y > 0) {
        const float n = std::fabs(sm.x) + std::fabs(sm.rotate);
        const float e = sm.y - sm.scale;
        if (e > 0 && n < e) wS /= 2 - (n / e) * (n / e);
    }
    if (scaleWeight) *scaleWeight = wS;
    if (rotationWeight) *rotationWeight = w;
}

void HIDHandMotion::accumulateHandMotion() {
    accumulatedDeltas_.x += std::fabs(pixelDeltas_.x);
    accumulatedDeltas_.y += std::fabs(pixelDeltas_.y);
    accumulatedDeltas_.scale = static_cast<float>(accumulatedDeltas_.scale +
                                                  std::fabs(static_cast<double>(pixelDeltas_.scale)) * speedSimilarity_);
    accumulatedDeltas_.rotate = static_cast<float>(
        accumulatedDeltas_.rotate + std::fabs(static_cast<double>(pixelDeltas_.rotate)) * speedSimilarity_);
    accumulatedDeltasWithResting_.x += std::fabs(pixelDeltasWithResting_.x);
    accumulatedDeltasWithResting_.y += std::fabs(pixelDeltasWithResting_.y);
    accumulatedDeltasWithResting_.scale += std::fabs(pixelDeltasWithResting_.scale);
    accumulatedDeltasWithResting_.rotate += std::fabs(pixelDeltasWithResting_.rotate);
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug(
            "%{public}s AccumMotion %f x %f y %f scale %f rotate speedSimilarity %f",
            "-[HIDHandMotion accumulateHandMotion]", accumulatedDeltas_.x, accumulatedDeltas_.y,
            accumulatedDeltas_.scale, accumulatedDeltas_.rotate, speedSimilarity_);
}

void HIDHandMotion::clearAccumulateHandMotion() {
    accumulatedDeltas_ = {};
    accumulatedDeltasWithResting_ = {};
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s AccumMotion %f x %f y %f scale %f rotate",
                                            "-[HIDHandMotion clearAccumulateHandMotion]", accumulatedDeltas_.x,
                                            accumulatedDeltas_.y, accumulatedDeltas_.scale, accumulatedDeltas_.rotate);
}

void HIDHandMotion::resetAccumulateHandMotion() {
    accumulatedDeltas_ = {};
    if (isInternalBuild())
        LoggingServiceFilterVerbose().debug("%{public}s AccumMotion %f x %f y %f scale %f rotate",
                                            "-[HIDHandMotion resetAccumulateHandMotion]", accumulatedDeltas_.x,
                                            accumulatedDeltas_.y, accumulatedDeltas_.scale, accumulatedDeltas_.rotate);
}

void HIDHandMotion::clearHandMotion(bool all) {
    if (all) {
        absoluteLocation_ = {};
        handCentroid_ = {};
        tLastPixelDelta_ = 0;
    }
    pixelDeltas_ = pixelDeltasWithResting_ = velocity_ = smoothedVelocity_ = smoothedClippedVelocity_ = {};
    accumulatedDeltas_ = accumulatedDeltasWithResting_ = {};
    smoothedTranslationSpeed_ = 0;
    startedWithTwoWidelySeparatedFingers_ = false;
    clearFingerPathMappings();
}

bool HIDHandMotion::anyPixelDeltas() const {
    return pixelDeltas_.x != 0 || pixelDeltas_.y != 0 || pixelDeltas_.scale != 0 || pixelDeltas_.rotate != 0;
}

float HIDHandMotion::maxPixelDelta() const { return maxAbsComponent(pixelDeltas_); }
float HIDHandMotion::maxAccumPixelDelta() const { return maxAbsComponent(accumulatedDeltas_); }
float HIDHandMotion::maxAccumPixelDeltaResting() const { return maxAbsComponent(accumulatedDeltasWithResting_); }

void HIDHandMotion::printExtractedMotion(std::int32_t nTouching) const {
    if (!isInternalBuild()) return;
    const char* method = "-[HIDHandMotion printExtractedMotion:]";
    const auto& log = LoggingServiceFilterVerbose();
    log.debug("%{public}s Motion %dM, %d<-->%d\n", method, nTouching, innermostTouchingFingerID(),
              outermostTouchingFingerID());
    log.debug("%{public}s Motion \t%4.2fdx %4.2fdy %4.2fds %4.2fdr | %5.3f/%5.3fvx %5.3f/%5.3fvy %5.3f/%5.3fvs "
              "%5.3f/%5.3fvr\n",
              method, pixelDeltas_.x, pixelDeltas_.y, pixelDeltas_.scale, pixelDeltas_.rotate,
              smoothedClippedVelocity_.x, velocity_.x, smoothedClippedVelocity_.y, velocity_.y,
              smoothedClippedVelocity_.scale, velocity_.scale, smoothedClippedVelocity_.rotate, velocity_.rotate);
}

}  // namespace fendlet
