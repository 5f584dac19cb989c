#include "FendletTestSupport.h"
#include "HIDGestureParser.h"
#include "FendletMath.h"
#include "HIDScaleEvent.h"

#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace fendlet;
using namespace fendlet::testing;
using vorn::HIDEvent;
using vorn::HIDEventType;
namespace HIDField = vorn::HIDField;
namespace Phase = vorn::HIDEventPhase;

namespace {

constexpr double kNow = 10000.0 * kMs;  // well after the (never made) last reset
double ago(double ms) { return kNow - ms * kMs; }

struct GestureFixture : ::testing::Test {
    HIDHandStatistics stats;
    HIDHandMotion motion;
    HIDGestureParser parser;
    std::vector<std::shared_ptr<HIDEvent>> dispatched;
    HIDGestureParser::Dispatcher dispatcher = [this](const std::shared_ptr<HIDEvent>& e) { dispatched.push_back(e); };

    GestureFixture() { stats.setCurrentTimestamp(kNow); }

    std::shared_ptr<HIDEvent> hand() { return frame(static_cast<std::uint64_t>(kNow), {{0, 500, 200}}); }
    std::shared_ptr<HIDEvent> create(bool tap = true, bool secondary = true) {
        auto H = hand();
        auto P = HIDEvent::pointerEvent(H->timestamp(), 0, 0, 0, 0, 0);
        return parser.createGestureEvents(stats, motion, H, P, dispatcher, tap, secondary);
    }
};

std::string typesOf(const HIDEvent& e) {
    std::string s;
    for (const auto& c : e.children()) s += std::string(s.empty() ? "" : ",") + vorn::toString(c->type());
    return s;
}

}  // namespace

TEST_F(GestureFixture, OneFingerBecomesAPointerAfter41msAndMoreThan5Units) {
    struct Case {
        double touchedMs;
        float accumulated;
        double liftedMs;
        std::int32_t expected;
    } cases[] = {
        {40, 6, 1e6, HIDGestureParser::None},   {41, 6, 1e6, HIDGestureParser::Pointer},
        {100, 5, 1e6, HIDGestureParser::None},  {100, 6, 20, HIDGestureParser::None},
        {100, 6, 21, HIDGestureParser::Pointer},
    };
    for (const Case& c : cases) {
        HIDHandStatistics s;
        HIDHandMotion m;
        HIDGestureParser g;
        s.setCurrentTimestamp(kNow);
        s.setNumFingersTouching(1);
        s.setLastNumFingersTouching(1);
        s.setT_firstFingerTouchDown(ago(c.touchedMs));
        s.setT_recentFingerLiftoff(c.liftedMs > 1e5 ? 0 : ago(c.liftedMs));
        m.setAccumulatedDeltas({c.accumulated, 0, 0, 0});
        m.setPixelDeltas({1.0f, -1.3f, 0, 0});
        g.parseGesture(s, m);
        EXPECT_EQ(g.currentGesture(), c.expected) << c.touchedMs << " ms, " << c.accumulated;
        if (c.expected == HIDGestureParser::Pointer) {
            EXPECT_FLOAT_EQ(m.motionDeltas().x, 0.635f);  // quantised
            EXPECT_FLOAT_EQ(m.motionDeltas().y, -1.27f);
        }
    }
}

TEST_F(GestureFixture, TwoFingersScrollScaleOrRotateByTheLargestAccumulatedComponent) {
    struct Case {
        const char* name;
        HIDMotionVector accumulated, pixelDeltas;
        double liftedMs;
        std::int32_t touching, startGesture, expected;
        HIDMotionVector motion;
    } cases[] = {
        {"scroll too soon after a lift", {0, 10, 0, 0}, {1, 2, 0, 0}, 14, 2, 0, HIDGestureParser::None, {}},
        {"scroll", {0, 10, 0, 0}, {1, 2, 0, 0}, 15, 2, 0, HIDGestureParser::Scroll, {-1.27f, -3.81f, 0, 0}},
        {"scale wins a tie", {0, 0, 10, 0}, {0, 0, 3, -3}, 1e6, 2, 0, HIDGestureParser::Scale, {0, 0, 0.03f, 0}},
        {"rotate", {0, 0, 0, 10}, {0, 0, 1, -3}, 1e6, 2, 0, HIDGestureParser::Rotate, {0, 0, 0, -0.03f}},
        {"three fingers fall back", {0, 10, 0, 0}, {1, 2, 0, 0}, 1e6, 3, HIDGestureParser::Scroll,
         HIDGestureParser::None, {}},
        {"resting pair may begin a scroll", {0, 0, 0, 0}, {0, 0, 0, 0}, 1e6, 2, 0, HIDGestureParser::Scroll, {}},
    };
    for (const Case& c : cases) {
        HIDHandStatistics s;
        HIDHandMotion m;
        HIDGestureParser g;
        s.setCurrentTimestamp(kNow);
        s.setNumFingersTouching(c.touching);
        s.setLastNumFingersTouching(c.touching);
        s.setMaxFingersTouching(c.touching);
        s.setT_recentFingerLiftoff(c.liftedMs > 1e5 ? 0 : ago(c.liftedMs));
        m.setAccumulatedDeltas(c.accumulated);
        m.setPixelDeltas(c.pixelDeltas);
        g.setCurrentGesture(c.startGesture);
        g.parseGesture(s, m);
        EXPECT_EQ(g.currentGesture(), c.expected) << c.name;
        EXPECT_NEAR(m.motionDeltas().x, c.motion.x, 1e-5) << c.name;
        EXPECT_NEAR(m.motionDeltas().y, c.motion.y, 1e-5) << c.name;
        EXPECT_NEAR(m.motionDeltas().scale, c.motion.scale, 1e-6) << c.name;
        EXPECT_NEAR(m.motionDeltas().rotate, c.motion.rotate, 1e-6) << c.name;
    }
}

TEST_F(GestureFixture, TapsByTouchDownGapAndRecentGestureEnds) {
    struct Case {
        double gapMs, scrollEndedMs;
        std::int32_t expected;
    } cases[] = {
        {59, 1e6, HIDGestureParser::TwoFingerTap},
        {60, 1e6, HIDGestureParser::OneFingerTap},
        {59, 250, HIDGestureParser::None},
        {59, 251, HIDGestureParser::TwoFingerTap},
    };
    for (const Case& c : cases) {
        HIDHandStatistics s;
        HIDHandMotion m;
        HIDGestureParser g;
        s.setCurrentTimestamp(kNow);
        s.setNumFingersTouching(0);
        s.setLastNumFingersTouching(2);
        s.setT_recentFingerTouchDown(ago(100));
        s.setT_previousRecentFingerTouchDown(ago(100 + c.gapMs));
        s.setT_recentFingerLiftoff(kNow);
        if (c.scrollEndedMs < 1e5) s.setTimeofScrollEnd(ago(c.scrollEndedMs));
        g.parseGesture(s, m);
        EXPECT_EQ(g.currentGesture(), c.expected) << c.gapMs << " ms apart, scroll " << c.scrollEndedMs;
    }
}

TEST_F(GestureFixture, TapNeedsAShortStillTouchThatJustLifted) {
    struct Case {
        const char* name;
        double touchedMs, liftedMs;
        float lastMaxSpeed;
        bool valid;
    } cases[] = {
        {"tap", 100, 0, 0, true},        {"held 250 ms", 250, 0, 0, false}, {"lifted 30 ms ago", 100, 30, 0, false},
        {"same frame", 0, 0, 0, false},  {"moving", 100, 0, 5, false},
    };
    for (const Case& c : cases) {
        HIDHandStatistics s;
        HIDHandMotion m;
        s.setCurrentTimestamp(kNow);
        s.setT_recentFingerTouchDown(ago(c.touchedMs));
        s.setT_recentFingerLiftoff(ago(c.liftedMs));
        m.setLastMaxFingerSpeed(c.lastMaxSpeed);
        EXPECT_EQ(parser.tapHasValidTimingAndStrength(s, m, false), c.valid) << c.name;
    }
}

TEST_F(GestureFixture, TapClicksWithACompletePressAndReturnsTheRelease) {
    parser.setCurrentGesture(HIDGestureParser::OneFingerTap);
    auto out = create();
    ASSERT_EQ(dispatched.size(), 1u);
    auto press = childrenOfType(*dispatched[0], HIDEventType::Button);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(press[0]->integerValueForField(HIDField::ButtonMask), 1);  // still the press after the release was made
    EXPECT_EQ(press[0]->integerValueForField(HIDField::ButtonState), 1);
    ASSERT_TRUE(out);
    auto release = childrenOfType(*out, HIDEventType::Button);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0]->integerValueForField(HIDField::ButtonMask), 0);
    EXPECT_EQ(release[0]->integerValueForField(HIDField::ButtonState), 0);
    EXPECT_EQ(parser.currentGesture(), HIDGestureParser::None);
}

TEST_F(GestureFixture, TapsWithoutTheirSettingMakeNoClick) {
    struct Case {
        std::int32_t gesture;
        bool tap, secondary;
    } cases[] = {{HIDGestureParser::OneFingerTap, false, true}, {HIDGestureParser::TwoFingerTap, true, false}};
    for (const Case& c : cases) {
        parser.setCurrentGesture(c.gesture);
        auto out = create(c.tap, c.secondary);
        ASSERT_TRUE(out);
        EXPECT_EQ(typesOf(*out), "Digitizer") << c.gesture;
        EXPECT_EQ(parser.currentGesture(), c.gesture);  // until the parser resets it
    }
    EXPECT_TRUE(dispatched.empty());
    parser.setCurrentGesture(HIDGestureParser::TwoFingerTap);
    create(true, true);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(childrenOfType(*dispatched[0], HIDEventType::Button)[0]->integerValueForField(HIDField::ButtonMask), 2);
}

TEST_F(GestureFixture, EveryButtonPressGetsItsRelease) {
    struct Step {
        std::int32_t last, current;
        bool twoFingersClose;
        std::int64_t mask;  // of the appended button event; -1: none
        std::int64_t number, state;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"primary", {{0, 1, false, 1, 1, 1}, {1, 0, false, 0, 1, 0}}},
        {"secondary by two close fingers", {{0, 1, true, 2, 2, 1}, {1, 0, true, 0, 1, 0}}},
        {"release without a press", {{1, 0, false, -1, 0, 0}}},
        {"a press of another button", {{0, 2, false, 2, 2, 1}, {2, 0, false, 0, 1, 0}}},
    };
    for (const Case& c : cases) {
        HIDGestureParser g;
        for (const Step& s : c.steps) {
            stats.setLastButtonState(s.last);
            stats.setCurrentButtonState(s.current);
            // One finger beside a resting one: the parser judges closeness (the separation here is 0).
            stats.setNumFingersTouching(1);
            stats.setLastNumFingersTouching(1);
            stats.setNumFingersRestingInZone(s.twoFingersClose ? 1 : 0);
            stats.setTwoFingersClose(s.twoFingersClose);
            auto H = hand();
            auto P = g.parseHandGesturesCreateHIDEvents(stats, motion, H, *H, dispatcher, true, true);
            ASSERT_TRUE(P) << c.name;
            EXPECT_EQ(P->integerValueForField(HIDField::PointerButtonMask), s.current) << c.name;
            auto buttons = childrenOfType(*P, HIDEventType::Button);
            if (s.mask < 0) {
                EXPECT_TRUE(buttons.empty()) << c.name;
                continue;
            }
            ASSERT_EQ(buttons.size(), 1u) << c.name;
            EXPECT_EQ(buttons[0]->integerValueForField(HIDField::ButtonMask), s.mask) << c.name;
            EXPECT_EQ(buttons[0]->integerValueForField(HIDField::ButtonNumber), s.number) << c.name;
            EXPECT_EQ(buttons[0]->integerValueForField(HIDField::ButtonState), s.state) << c.name;
        }
        EXPECT_FALSE(g.buttonPressed()) << c.name;
    }
}

TEST_F(GestureFixture, AReleaseInADroppedFrameIsStillHandedOn) {
    stats.setLastButtonState(0);
    stats.setCurrentButtonState(1);
    auto H = hand();
    parser.parseHandGesturesCreateHIDEvents(stats, motion, H, *H, dispatcher, false, false);
    ASSERT_TRUE(parser.buttonPressed());
    stats.setLastButtonState(1);
    stats.setCurrentButtonState(0);
    auto P = parser.parseHandGesturesCreateHIDEvents(stats, motion, nullptr, *H, dispatcher, false, false);
    ASSERT_TRUE(P);
    EXPECT_EQ(typesOf(*P), "Button");
    EXPECT_FALSE(parser.buttonPressed());
}

TEST_F(GestureFixture, DroppedFramesAnswerAnEmptyPointerOnlyRightAfterPalmsWereRemoved) {
    stats.setCurrentButtonState(1);
    stats.setLastButtonState(1);
    auto H = hand();
    stats.setPalmsRemoved(true);
    stats.setWerePalmsRemoved(false);
    auto first = parser.parseHandGesturesCreateHIDEvents(stats, motion, nullptr, *H, dispatcher, false, false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->children().empty());
    EXPECT_EQ(first->integerValueForField(HIDField::PointerButtonMask), 1);
    EXPECT_EQ(first->timestamp(), H->timestamp());
    stats.setWerePalmsRemoved(true);
    EXPECT_FALSE(parser.parseHandGesturesCreateHIDEvents(stats, motion, nullptr, *H, dispatcher, false, false));
}

TEST_F(GestureFixture, ScrollPhasesFromMayBeginToCancel) {
    parser.setCurrentGesture(HIDGestureParser::Scroll);
    auto mayBegin = create();
    auto scroll = childrenOfType(*mayBegin, HIDEventType::Scroll);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(scroll[0]->phase(), Phase::MayBegin);
    EXPECT_TRUE(parser.scrollMayBeginSent());
    EXPECT_EQ(parser.currentGesture(), HIDGestureParser::None);

    // The fingers leave: the parser resets the phase, and the pending may-begin is cancelled.
    parser.setPrevPhase(Phase::MayBegin);
    parser.setCurrentPhase(0);
    parser.setPrevGesture(HIDGestureParser::None);
    auto left = create();
    auto cancelled = childrenOfType(*left, HIDEventType::Scroll);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0]->phase(), Phase::Cancelled);
    EXPECT_EQ(parser.currentPhase(), Phase::Cancelled);
    EXPECT_FALSE(parser.scrollMayBeginSent());
}

TEST_F(GestureFixture, ScrollWithoutMotionAfterAScrollAddsNoScrollEvent) {
    parser.setCurrentGesture(HIDGestureParser::Scroll);
    parser.setPrevGesture(HIDGestureParser::Scroll);
    motion.setMotionDelta(0, 0, 0, 0);
    auto out = create();
    ASSERT_TRUE(out);
    EXPECT_EQ(typesOf(*out), "Digitizer");
    motion.setMotionDelta(0, -2.5f, 0, 0);
    out = create();
    auto scroll = childrenOfType(*out, HIDEventType::Scroll);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(scroll[0]->phase(), Phase::Changed);
    EXPECT_DOUBLE_EQ(scroll[0]->doubleValueForField(HIDField::ScrollY), -2.5);
}

TEST_F(GestureFixture, ScaleAndRotationBeginChangeAndEnd) {
    parser.setCurrentGesture(HIDGestureParser::Rotate);
    motion.setMotionDelta(0, 0, 0, 0);
    EXPECT_EQ(typesOf(*create()), "Digitizer");  // no rotation yet, and no end either
    EXPECT_FALSE(parser.rotationInProgress());

    motion.setMotionDelta(0, 0, 0, 0.02f);
    auto began = create();
    EXPECT_EQ(typesOf(*began), "Digitizer,Rotation");
    EXPECT_EQ(began->children()[1]->phase(), Phase::Began);
    parser.setPrevGesture(HIDGestureParser::Rotate);
    EXPECT_EQ(create()->children()[1]->phase(), Phase::Changed);

    parser.setCurrentGesture(HIDGestureParser::None);
    auto ended = create();
    ASSERT_EQ(typesOf(*ended), "Digitizer,Rotation");
    EXPECT_EQ(ended->children()[1]->phase(), Phase::Ended);
    EXPECT_DOUBLE_EQ(stats.t_recentRotateEnd(), kNow);

    parser.setPrevGesture(HIDGestureParser::Scale);
    auto scaleEnd = create();
    ASSERT_EQ(typesOf(*scaleEnd), "Digitizer,Scale");
    EXPECT_EQ(scaleEnd->children()[1]->phase(), Phase::Ended);
}

TEST(HIDScaleEvent, StatefulButtonMaskWithTwoBitsIsLoggedAndStillWritten) {
    vorn::LogCapture capture(vorn::LogLevel::Error);
    auto e = HIDScaleEvent::statefulButtonEvent(1, 0x6, 0);
    EXPECT_EQ(e->integerValueForField(HIDField::ButtonMask), 6);
    EXPECT_EQ(e->integerValueForField(HIDField::ButtonNumber), 2);
    EXPECT_EQ(e->integerValueForField(HIDField::ButtonState), 1);
    EXPECT_TRUE(capture.contains(
        "-[HIDEvent(HIDStatefulButtonEvent) setStatefulButtonMask:] Mask (0x6) has more than one bit set. Button state "
        "cannot be represented correctly with just one event"));
}

TEST(HIDGestureParserPreparation, PalmsAreRemovedAndChildrenRenumbered) {
    HIDHandStatistics stats;
    HIDGestureParser parser;
    stats.setNumPaths(2);
    auto f = frame(kMs, {{0, 500, 200}, {1, 600, 200, true, true}});
    auto out = parser.prepareHandEventforUI(stats, f);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->children().size(), 1u);
    const HIDEvent& finger = *out->children()[0];
    EXPECT_EQ(finger.integerValueForField(HIDField::DigitizerIndex), 1);
    EXPECT_EQ(finger.integerValueForField(HIDField::DigitizerIdentity), 2);
    EXPECT_NEAR(finger.doubleValueForField(HIDField::DigitizerY), 200.0 / kHeight, 1e-6);  // flipped back
    EXPECT_EQ(out->integerValueForField(HIDField::DigitizerGenerationCount), 0);

    auto palms = frame(2 * kMs, {{1, 600, 200, true, true}});
    stats.setNumPaths(1);
    EXPECT_FALSE(parser.prepareHandEventforUI(stats, palms));
    EXPECT_TRUE(stats.palmsRemoved());

    stats.setNumPaths(1);
    EXPECT_FALSE(parser.prepareHandEventforUI(stats, frame(3 * kMs, {{0, 500, 200}}, 0, 0)));  // nothing changed
}

TEST(HIDGestureParserPreparation, LiftedChildIsReportedAtItsLastTouchingPosition) {
    HIDHandStatistics stats;
    HIDGestureParser parser;
    stats.setNumPaths(1);
    parser.prepareHandEventforUI(stats, frame(kMs, {{0, 500, 200}}));
    auto lifted = parser.prepareHandEventforUI(stats, frame(2 * kMs, {{0, 700, 300, false}}));
    ASSERT_TRUE(lifted);
    EXPECT_NEAR(lifted->children()[0]->doubleValueForField(HIDField::DigitizerX), 0.5, 1e-6);
    EXPECT_NEAR(lifted->children()[0]->doubleValueForField(HIDField::DigitizerY), 0.4, 1e-6);
}

TEST(HIDGestureParserPreparation, ChildLoopStaysInsideTheFrameAndItsTables) {
    HIDHandStatistics stats;
    HIDGestureParser parser;
    stats.setNumPaths(14);  // more paths than children
    std::vector<Touch> seven;
    for (int i = 0; i < 7; ++i) seven.push_back({i, 300.0f + 50 * i, 200, i != 6});
    auto out = parser.prepareHandEventforUI(stats, frame(kMs, seven));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->children().size(), 7u);
    // The seventh child has lifted and has no remembered position: it keeps its own.
    EXPECT_NEAR(out->children()[6]->doubleValueForField(HIDField::DigitizerX), 0.6, 1e-6);
    EXPECT_EQ(out->children()[6]->integerValueForField(HIDField::DigitizerIndex), 7);
}

TEST(HIDGestureParserPreparation, TwoParsersShareNoState) {
    HIDHandStatistics stats;
    stats.setNumPaths(1);
    HIDGestureParser a, b;
    a.prepareHandEventforUI(stats, frame(kMs, {{0, 500, 200}}));
    a.prepareHandEventforUI(stats, frame(2 * kMs, {{0, 500, 210}}));
    EXPECT_EQ(a.generationCounter(), 2u);
    EXPECT_EQ(b.generationCounter(), 0u);
    auto fromB = b.prepareHandEventforUI(stats, frame(3 * kMs, {{0, 500, 220}}));
    EXPECT_EQ(fromB->integerValueForField(HIDField::DigitizerGenerationCount), 0);
}

TEST(FendletTime, MillisecondsFollowTheClockTimebaseAndNeverOverflow) {
    struct Case {
        double ticks;
        vorn::HIDTimebase timebase;
        std::uint64_t ms;
    } cases[] = {
        {8e6, {1, 1}, 8},
        {5976000, {125, 3}, 249},  // 249 ms in ticks of 125/3 ns
        {23999, {125, 3}, 0},
        {-5e6, {1, 1}, 0},
        {std::nan(""), {1, 1}, 0},
        {1e300, {1, 1}, 18446744073709ull},  // saturated ticks, then milliseconds
    };
    for (const Case& c : cases) EXPECT_EQ(ticksToWholeMilliseconds(c.ticks, c.timebase), c.ms) << c.ticks;
    EXPECT_EQ(truncateToInt32(std::nan("")), 0);
    EXPECT_EQ(truncateToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(truncateToInt32(-2.9), -2);
    EXPECT_EQ(saturatingIncrement(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::max());
}

TEST(FendletTime, ComponentsUseTheTimebaseOfTheirPlatform) {
    vorn::HIDClock::setClockForTesting(nullptr, {125, 3});
    HIDGestureParser parser;  // reads the timebase when made
    vorn::HIDClock::resetForTesting();
    HIDHandStatistics s;
    HIDHandMotion m;
    const double now = 1e9;
    s.setCurrentTimestamp(now);
    s.setT_recentFingerLiftoff(now);
    s.setT_recentFingerTouchDown(now - 5976000);  // 249 ms
    EXPECT_TRUE(parser.tapHasValidTimingAndStrength(s, m, false));
    s.setT_recentFingerTouchDown(now - 6000000);  // 250 ms
    EXPECT_FALSE(parser.tapHasValidTimingAndStrength(s, m, false));
}
