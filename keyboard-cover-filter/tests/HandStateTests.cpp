#include "FendletTestSupport.h"
#include "HIDFingerToPathMap.h"
#include "HIDHandStatistics.h"
#include "HIDPathStates.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace fendlet;
using namespace fendlet::testing;

namespace {

// Runs the first three pipeline steps and the hand statistics for one frame.
struct Hand {
    HIDPathStates states{kHeight, kWidth};
    HIDHandStatistics stats;

    std::shared_ptr<vorn::HIDEvent> step(std::uint64_t t, const std::vector<Touch>& touches, int buttons = 0) {
        auto f = frame(t, touches, buttons);
        states.unpackContactFrame(f.get(), static_cast<double>(t));
        states.updateButtonState(*f);
        states.postFilteringTasks(*f);
        stats.processHandState(states);
        return f;
    }
};

}  // namespace

TEST(HIDPathStates, CosinesAndTwoFingerSymmetry) {
    struct Case {
        const char* name;
        std::vector<HIDPoint> velocities;  // the desired path first
        std::vector<float> otherSpeeds;
        float desiredSpeed;
        float expected;
    } cases[] = {
        {"same way", {{10, 0}, {10, 0}}, {10}, 10, std::sqrt(100.0f) / 11},
        {"against each other", {{10, 0}, {-10, 0}}, {10}, 10, -std::sqrt(100.0f) / 11},
        {"slow pair", {{0.5f, 0}, {0.5f, 0}}, {0.5f}, 0.5f, 1.0f},
        {"at right angles", {{1, 0}, {0, 1}}, {1}, 1, -0.5f},  // a cosine of exactly 0 counts as against
        {"no other finger", {{4, 0}}, {}, 4, 0},
    };
    for (const Case& c : cases) {
        std::array<float, HIDPathStates::kMaxCosines> cosines{};
        const std::size_t n = getCosineThetas(c.velocities, cosines);
        EXPECT_EQ(n, c.velocities.size() * (c.velocities.size() - 1) / 2) << c.name;
        const float s = HIDPathStates::compute_2F_path_speed_symmetry(
            c.otherSpeeds, std::span<const float>(cosines.data(), n), c.desiredSpeed);
        EXPECT_NEAR(s, c.expected, 1e-4) << c.name;
    }
    std::array<float, 2> small{};
    EXPECT_EQ(getCosineThetas(std::vector<HIDPoint>{{1, 0}, {0, 1}, {1, 1}, {2, 2}}, small), 2u);  // bounded by the output
    std::array<float, 1> zero{};
    EXPECT_EQ(getCosineThetas(std::vector<HIDPoint>{{0, 0}, {1, 0}}, zero), 1u);
    EXPECT_FLOAT_EQ(zero[0], 1);
}

TEST(HIDPathStates, SpeedSimilarityComparesSlowestToFastest) {
    struct Case {
        float slowStep, fastStep;
        float expected;
    } cases[] = {{2, 4, 0.5f}, {0.5f, 4, 0}, {3, 3, 1}};
    for (const Case& c : cases) {
        Hand hand;
        float a = 300, b = 600;
        for (int i = 0; i < 4; ++i, a += c.slowStep, b += c.fastStep)
            hand.step((10 + 8 * i) * kMs, {{0, a, 200}, {1, b, 200}});
        EXPECT_NEAR(hand.states.computeSpeedSimilarity(), c.expected, 0.02) << c.slowStep << "/" << c.fastStep;
    }
    Hand empty;
    empty.step(kMs, {});
    EXPECT_FLOAT_EQ(empty.states.computeSpeedSimilarity(), 1);
}

TEST(HIDPathStates, OneFingerIsNeverARestingThumb) {
    Hand hand;
    for (int i = 0; i < 5; ++i) hand.step((10 + 8 * i) * kMs, {{0, 500, 350}}, i > 2 ? 1 : 0);
    EXPECT_EQ(hand.states.earliestNonDivingTimestamp(), 0);
    EXPECT_FALSE(hand.states.restingThumbExists());
}

TEST(HIDPathStates, ThumbLandingLowBesideAFingerRestsFromTheNextQuietFrame) {
    Hand hand;
    hand.step(10 * kMs, {{0, 400, 200}});
    hand.step(18 * kMs, {{0, 400, 200}});
    hand.step(26 * kMs, {{0, 400, 200}, {1, 500, 350}});  // the thumb lands on the diving button
    EXPECT_TRUE(hand.states.restingThumbExists());
    EXPECT_EQ(hand.states.bottomDivingPathIndex(), 2);
    EXPECT_FALSE(hand.states.getParserPathforPathID(2)->isRestingInThumbZone());  // a landing frame changes no flag
    EXPECT_EQ(hand.stats.numFingersTouching(), 2);

    hand.step(34 * kMs, {{0, 400, 200}, {1, 500, 350}});
    EXPECT_TRUE(hand.states.getParserPathforPathID(2)->isRestingInThumbZone());
    EXPECT_FALSE(hand.states.getParserPathforPathID(1)->isRestingInThumbZone());
    EXPECT_EQ(hand.stats.numFingersTouching(), 1);
    EXPECT_EQ(hand.stats.numFingersRestingInZone(), 1);
}

TEST(HIDPathStates, EngagedTwoFingerGestureKeepsTheBottomFingerActive) {
    Hand hand;
    hand.step(10 * kMs, {{0, 400, 200}});
    hand.step(18 * kMs, {{0, 400, 200}, {1, 500, 350}});
    hand.states.setEngagedinGesture(true);
    hand.step(26 * kMs, {{0, 400, 200}, {1, 500, 350}});
    EXPECT_TRUE(hand.states.restingThumbExists());
    EXPECT_FALSE(hand.states.getParserPathforPathID(2)->isRestingInThumbZone());
}

TEST(HIDPathStates, RestingFlagAndHandCentreSkipTheLastChild) {
    Hand hand;
    const Touch finger{0, 400, 200}, palm{2, 450, 220, true, true}, thumb{1, 500, 350};
    hand.step(10 * kMs, {finger, palm});
    hand.step(18 * kMs, {finger, palm, thumb});
    auto f = hand.step(26 * kMs, {finger, palm, thumb});
    ASSERT_TRUE(hand.states.getParserPathforPathID(2)->isRestingInThumbZone());
    // The resting thumb is the last child: it is not marked, and the centre comes from the first two.
    for (const auto& child : f->children())
        EXPECT_EQ(child->integerValueForField(vorn::HIDField::DigitizerEventMask) & HIDPathStates::kRestingFlag, 0);
    EXPECT_NEAR(f->doubleValueForField(vorn::HIDField::DigitizerX), 0.45, 1e-6);

    auto g = hand.step(34 * kMs, {thumb, finger, palm});
    EXPECT_EQ(g->children()[0]->integerValueForField(vorn::HIDField::DigitizerEventMask) & HIDPathStates::kRestingFlag,
              HIDPathStates::kRestingFlag);
    EXPECT_NEAR(g->doubleValueForField(vorn::HIDField::DigitizerX), 0.4, 1e-6);
}

TEST(HIDPathStates, RestingThumbBreaksOutBySymmetryAtItsLimits) {
    // A finger (path 1) and a thumb resting in the zone (path 2); the case sets
    // the thumb's y and symmetry, both speeds (similarity = thumb / finger
    // speed) and the hand motion the hand-motion step would have left.
    const HIDMotionVector translation{20, 0, 0, 0}, scaling{0, 0, 20, 0}, shrinking{0, 0, -20, 0}, turning{0, 0, 0, 20};
    struct Case {
        const char* name;
        float y, symmetry, thumbSpeed, maxMotion;
        HIDMotionVector resting;
        bool engaged, released;
    };
    const Case cases[] = {
        // Step 3, translation: |symmetry| > 0.6, not engaged, M < 55.
        {"symmetric translation", 300, 0.61f, 10, 54, translation, false, true},
        {"symmetry exactly 0.6", 300, 0.6f, 10, 54, translation, false, false},
        {"opposite fingers count by size", 300, -0.61f, 10, 54, translation, false, true},
        {"motion exactly 55", 300, 0.9f, 10, 55, translation, false, false},
        {"engaged in a gesture", 300, 0.9f, 10, 20, translation, true, false},
        {"a dominant shrink is translation", 300, 0.61f, 10, 20, shrinking, false, true},
        // Step 3, scale or rotation below y 450: similarity above 0.3 and not 1.
        {"turning, similarity 0.31", 449, 0.7f, 3.1f, 20, turning, false, true},
        {"turning, similarity exactly 0.3", 449, 0.7f, 3, 20, turning, false, false},
        {"turning, similarity 1", 449, 0.7f, 10, 20, turning, false, false},
        // ... above y 450: M above 10 and similarity above 0.6; 450 itself releases nothing.
        {"scaling at y exactly 450", 450, 0.9f, 9, 20, scaling, false, false},
        {"scaling at y 451", 451, 0.9f, 6.1f, 11, scaling, false, true},
        {"scaling, motion exactly 10", 451, 0.9f, 9, 10, scaling, false, false},
        {"scaling, similarity exactly 0.6", 451, 0.9f, 6, 11, scaling, false, false},
        // Step 4, whatever step 3 says: y > 400, translation, symmetry > 0.8, similarity > 0.7.
        {"low, brisk and alike", 401, 0.81f, 7.1f, 60, translation, false, true},
        {"even while engaged", 401, 0.81f, 7.1f, 60, translation, true, true},
        {"y exactly 400", 400, 0.81f, 7.1f, 60, translation, false, false},
        {"symmetry exactly 0.8", 401, 0.8f, 7.1f, 60, translation, false, false},
        {"similarity exactly 0.7", 401, 0.81f, 7, 60, translation, false, false},
        {"moving apart is no break-out here", 401, -0.9f, 10, 60, translation, false, false},
        {"rotation is no break-out here", 401, 0.9f, 10, 60, turning, false, false},
    };
    for (const Case& c : cases) {
        Hand hand;
        hand.step(10 * kMs, {{0, 400, 200}, {1, 500, c.y}});
        hand.step(18 * kMs, {{0, 400, 200}, {1, 500, c.y}});
        HIDParserPath* finger = hand.states.getParserPathforPathID(1);
        HIDParserPath* thumb = hand.states.getParserPathforPathID(2);
        ASSERT_TRUE(finger && thumb);
        finger->getCurrentContact().velocity = finger->getPreviousContact().velocity = {10, 0};
        thumb->getCurrentContact().velocity = thumb->getPreviousContact().velocity = {c.thumbSpeed, 0};
        thumb->setIsRestingInThumbZone(true);
        thumb->setSpeedSymmetry(c.symmetry);
        hand.states.setMaxMotionDeltas(c.maxMotion);
        hand.states.setMotionDeltasResting(c.resting);
        hand.states.setMaxMotionDeltasResting(20);
        hand.states.setEngagedinGesture(c.engaged);
        hand.states.breakOutOfRestingThumbBasedOnSymmetry();
        EXPECT_EQ(!thumb->isRestingInThumbZone(), c.released) << c.name;
    }
}

TEST(HIDPathStates, PressWithARaisedThumbRestsItUntilTheReleaseIsStamped) {
    // The thumb lands above the zone limit (y < 0.45 x height) beside a finger:
    // not resting. A press times its movement out and rests it, marked 0x200 in
    // the frame it hands on; the release clears the flag in the frame that
    // stamps it, one frame after the release came.
    Hand hand;
    const Touch finger{0, 400, 150}, thumb{1, 600, 200};
    hand.step(10 * kMs, {finger});
    const struct {
        int buttons;
        bool resting, timedOut;
    } frames[] = {{0, false, false}, {0, false, false}, {1, true, true}, {1, true, true},
                  {0, true, true},   {0, false, false}, {0, false, false}};
    std::uint64_t t = 18 * kMs;
    for (const auto& f : frames) {
        auto e = hand.step(t, {thumb, finger}, f.buttons);
        SCOPED_TRACE(t / kMs);
        const HIDParserPath* p = hand.states.getParserPathforPathID(2);
        EXPECT_EQ(hand.states.bottomDivingPathIndex(), 2);
        EXPECT_TRUE(p->thumbAboveTRZOnTouchdown());
        EXPECT_EQ(hand.states.restingThumbExists(), f.resting);
        EXPECT_EQ(p->thumbMovementTimedOut(), f.timedOut);
        EXPECT_EQ(p->isRestingInThumbZone(), f.resting);
        EXPECT_EQ(e->children()[0]->integerValueForField(vorn::HIDField::DigitizerEventMask) & HIDPathStates::kRestingFlag,
                  f.resting ? HIDPathStates::kRestingFlag : 0);
        EXPECT_EQ(hand.stats.numFingersRestingInZone(), f.resting ? 1 : 0);
        t += 8 * kMs;
    }
}

TEST(HIDPathStates, ButtonChangeIsStampedOneFrameLater) {
    Hand hand;
    hand.step(10 * kMs, {{0, 500, 200}});
    hand.step(18 * kMs, {{0, 500, 200}}, 1);
    EXPECT_EQ(hand.states.buttonState(), 1);
    EXPECT_DOUBLE_EQ(hand.states.divingButtonChangeTimestamp(), 0);
    hand.step(26 * kMs, {{0, 500, 200}}, 1);
    EXPECT_DOUBLE_EQ(hand.states.divingButtonChangeTimestamp(), 26.0 * kMs);
    EXPECT_DOUBLE_EQ(hand.stats.t_recentButtonActivity(), 26.0 * kMs);
}

TEST(HIDHandStatistics, TouchDownsLiftOffsAndPeaks) {
    Hand hand;
    hand.step(10 * kMs, {{0, 400, 200}});
    EXPECT_DOUBLE_EQ(hand.stats.t_firstFingerTouchDown(), 10.0 * kMs);
    EXPECT_EQ(hand.stats.pathID_recentFingerTouched(), 1);
    hand.step(40 * kMs, {{0, 400, 200}, {1, 600, 200}});
    EXPECT_DOUBLE_EQ(hand.stats.t_firstFingerTouchDown(), 10.0 * kMs);
    EXPECT_DOUBLE_EQ(hand.stats.t_previousRecentFingerTouchDown(), 10.0 * kMs);
    EXPECT_DOUBLE_EQ(hand.stats.timeBetweenMostRecentTouches(), 30.0 * kMs);
    EXPECT_EQ(hand.stats.maxFingersTouching(), 2);

    hand.step(48 * kMs, {{0, 400, 200, false}, {1, 600, 200, false}});  // both lift in one frame
    EXPECT_EQ(hand.stats.pathID_recentFingerLifted(), 1);
    EXPECT_EQ(hand.stats.numConsecutiveLiftoffsCountingThumb(), 2);
    EXPECT_DOUBLE_EQ(hand.stats.t_recentFingerLiftoff(), 48.0 * kMs);
    EXPECT_EQ(hand.stats.maxFingersTouching(), 0);

    EXPECT_TRUE(hand.stats.processHandState(hand.states));  // the lifted contacts still hold their slots
    hand.step(56 * kMs, {});
    EXPECT_FALSE(hand.stats.processHandState(hand.states));
    EXPECT_EQ(hand.stats.numPaths(), 0);
}

TEST(HIDHandStatistics, PalmsAreCountedAsPathsNeverAsFingers) {
    Hand hand;
    hand.step(10 * kMs, {{0, 400, 200}});
    hand.step(18 * kMs, {{0, 400, 200, true, true}});
    EXPECT_EQ(hand.stats.numPaths(), 1);
    EXPECT_EQ(hand.stats.numFingersTouching(), 0);
    EXPECT_EQ(hand.stats.numFingersReidentifiedAsPalms(), 1);
    hand.step(26 * kMs, {{0, 400, 200, true, true}});
    EXPECT_EQ(hand.stats.numFingersReidentifiedAsPalms(), 0);
}

TEST(HIDFingerToPathMap, InnermostOutermostAndTheTwoViews) {
    Hand hand;
    hand.step(10 * kMs, {{1, 400, 200}, {2, 600, 200}, {4, 700, 200, true, true}});  // finger ids 3, 4; a palm
    HIDFingerToPathMap map;
    map.updateFingerPathMappings(hand.states);
    EXPECT_EQ(map.innermostTouchingFingerID(), 3);
    EXPECT_EQ(map.nextInnermostTouchingFingerID(), 4);
    EXPECT_EQ(map.outermostTouchingFingerID(), 4);
    EXPECT_EQ(map.numFingersTouching(), 2);
    EXPECT_EQ(map.numPalmContacts(), 1);
    EXPECT_EQ(map.getPathIndexforFingerID(6, false), 5);  // the palm is in the table
    EXPECT_EQ(map.outermostTouchingFingerIDWithResting(), 4);
    EXPECT_EQ(map.getPathIndexforFingerID(-1, false), 0);
    EXPECT_EQ(map.getPathIndexforFingerID(16, true), 0);
    EXPECT_EQ(map.getOutermostTouchingPath(hand.states, false), hand.states.getParserPathforPathID(3));

    hand.states.getParserPathforPathID(2)->setIsRestingInThumbZone(true);
    map.updateFingerPathMappings(hand.states);
    EXPECT_EQ(map.innermostTouchingFingerID(), 4);
    EXPECT_EQ(map.numFingersTouching(), 1);
    EXPECT_EQ(map.innermostTouchingFingerIDWithResting(), 3);
    EXPECT_EQ(map.numFingersTouchingWithResting(), 2);
    EXPECT_EQ(map.maxFingersTouching(), 2);

    hand.step(18 * kMs, {});
    map.updateFingerPathMappings(hand.states);
    EXPECT_EQ(map.innermostTouchingFingerID(), 0);
    EXPECT_EQ(map.maxFingersTouching(), 0);
}
