#include "FendletTestSupport.h"
#include "HIDHandMotion.h"
#include "HIDHandStatistics.h"
#include "HIDPathStates.h"

#include <gtest/gtest.h>

using namespace fendlet;
using namespace fendlet::testing;

namespace {

struct Pipeline {
    HIDPathStates states{kHeight, kWidth};
    HIDHandStatistics stats;
    HIDHandMotion motion;

    void step(std::uint64_t t, const std::vector<Touch>& touches) {
        auto f = frame(t, touches);
        states.unpackContactFrame(f.get(), static_cast<double>(t));
        states.updateButtonState(*f);
        states.postFilteringTasks(*f);
        stats.processHandState(states);
        motion.processHandMotion(states, stats.numFingersTouching(), stats.lastNumFingersTouching(), 0);
    }
};

}  // namespace

TEST(HIDHandMotion, DominanceWeightsGrowWithSeparation) {
    struct Case {
        float separation, weight;
    } cases[] = {{30, 0.45f}, {35, 0.45f}, {45, 0.95f}, {55, 1.45f}, {60, 1.45f}, {200, 1.45f}};
    for (const Case& c : cases) {
        HIDHandMotion motion;
        motion.setInnermostOutermostSeparation_mm(c.separation);
        float scale = 0, rotation = 0;
        motion.computeTrackpadDominanceWeights(&scale, &rotation);
        EXPECT_FLOAT_EQ(scale, c.weight) << c.separation;
        EXPECT_FLOAT_EQ(rotation, c.weight) << c.separation;
    }
}

TEST(HIDHandMotion, ShrinkingScaleWithVerticalMotionWeakensOnlyTheScaleWeight) {
    HIDHandMotion motion;
    motion.setInnermostOutermostSeparation_mm(60);
    motion.setSmoothedVelocity({0, 3, -1, 0});  // n = 0, e = 4
    float scale = 0, rotation = 0;
    motion.computeTrackpadDominanceWeights(&scale, &rotation);
    EXPECT_FLOAT_EQ(scale, 1.45f / 2);
    EXPECT_FLOAT_EQ(rotation, 1.45f);
}

TEST(HIDHandMotion, DeadZoneOnTheClippedVelocity) {
    struct Case {
        HIDMotionVector smoothed;
        HIDMotionVector clipped;
    } cases[] = {
        {{0, 0, 4, 0}, {0, 0, 0, 0}},          // exactly 4 is inside the dead zone
        {{0, 0, -4.5f, 4}, {0, 0, -0.5f, 0}},  // scale dominates: rotate cleared, then the dead zone
        {{0, 0, 4, 6}, {0, 0, 0, 2}},          // rotation dominates
    };
    for (const Case& c : cases) {
        HIDHandMotion motion;
        motion.setSmoothedVelocity(c.smoothed);
        motion.clipMotionToDominantAxes(0);  // under a millisecond: the smoothed values hold
        EXPECT_EQ(motion.smoothedClippedVelocity(), c.clipped) << c.smoothed.scale << "," << c.smoothed.rotate;
    }
}

TEST(HIDHandMotion, EqualTranslationAndScaleSpeedCountsAsScale) {
    HIDHandMotion motion;
    motion.setInnermostOutermostSeparation_mm(60);
    motion.setVelocity({14.5f, 0, 10, 0});  // T = 14.5, G = 1.45 * 10
    motion.setPixelDeltas({3, 3, 1, 0});
    motion.clipMotionToDominantAxes(8 * kMs);
    EXPECT_EQ(motion.pixelDeltas().x, 0);
    EXPECT_EQ(motion.pixelDeltas().y, 0);
    EXPECT_EQ(motion.pixelDeltas().scale, 1);
}

TEST(HIDHandMotion, SpreadingFingersGiveScaleDeltas) {
    Pipeline p;
    p.step(10 * kMs, {{0, 451.05f, 200}, {1, 548.95f, 200}});
    p.step(18 * kMs, {{0, 451.05f, 200}, {1, 548.95f, 200}});
    p.step(26 * kMs, {{0, 450.0f, 200}, {1, 550.0f, 200}});  // each centre moves by one unit
    const HIDMotionVector d = p.motion.pixelDeltas();
    EXPECT_NEAR(d.x, 0, 1e-3);
    EXPECT_NEAR(d.y, 0, 1e-3);
    EXPECT_NEAR(d.scale, 2, 1e-3);
    EXPECT_NEAR(d.rotate, 0, 1e-3);
    EXPECT_NEAR(p.motion.innermostOutermostSeparation_mm(), 99.9f, 1e-3);  // the filtered centres
}

TEST(HIDHandMotion, OneFingerGivesTranslationOnly) {
    Pipeline p;
    p.step(10 * kMs, {{0, 400, 200}});
    p.step(18 * kMs, {{0, 410.05f, 200}});
    EXPECT_NEAR(p.motion.pixelDeltas().x, 10, 1e-3);
    EXPECT_EQ(p.motion.pixelDeltas().scale, 0);
    EXPECT_EQ(p.motion.pixelDeltas().rotate, 0);
    EXPECT_NEAR(p.motion.accumulatedDeltas().x, 10, 1e-3);
    EXPECT_NEAR(p.states.motionDeltas().x, 10, 1e-3);  // published back to the path states
}

TEST(HIDHandMotion, ChangeOfFingerCountClearsTheAccumulators) {
    Pipeline p;
    p.step(10 * kMs, {{0, 400, 200}});
    p.step(18 * kMs, {{0, 410.05f, 200}});
    ASSERT_GT(p.motion.maxAccumPixelDelta(), 5);
    p.step(26 * kMs, {{0, 420.05f, 200}, {1, 600, 200}});
    EXPECT_LT(p.motion.maxAccumPixelDelta(), 10);  // only this frame's motion, if any
    p.step(34 * kMs, {});
    EXPECT_EQ(p.motion.maxAccumPixelDelta(), 0);
    EXPECT_EQ(p.motion.innermostTouchingFingerID(), 0);
    EXPECT_EQ(p.motion.maxInnermostOutermostVerticalSeparation_mm(), 0);
}

TEST(HIDHandMotion, OneFingerBesideARestingThumbMeasuresTheFingerToThumbDistance) {
    Pipeline p;
    p.step(10 * kMs, {{0, 400, 200}});
    p.step(18 * kMs, {{0, 400, 200}, {1, 500, 350}});
    p.step(26 * kMs, {{0, 400, 200}, {1, 500, 350}});
    ASSERT_TRUE(p.states.restingThumbExists());
    ASSERT_EQ(p.stats.numFingersTouching(), 1);
    EXPECT_NEAR(p.motion.innermostOutermostVerticalSeparation_mm(), 150, 1e-3);
    EXPECT_NEAR(p.motion.innermostOutermostSeparation_mm(), std::sqrt(100.0f * 100 + 150 * 150), 1e-2);
}
