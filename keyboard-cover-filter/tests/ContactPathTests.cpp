#include "FendletTestSupport.h"
#include "HIDPathStateBasic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fendlet;
using namespace fendlet::testing;
using vorn::HIDEvent;

namespace {

// Feeds one contact through a slot the way the path states do.
void feed(HIDParserPath& path, std::uint64_t t, const Touch& touch, bool newContactLanded = false) {
    path.updateCurPrevContactsWith(*contact(t, touch), static_cast<double>(t));
    path.filterContactForScreenUI(newContactLanded || path.isNewContact());
}

}  // namespace

TEST(HIDParserPath, LandingResetsFilteringAndStampsTouchDown) {
    HIDParserPath path(kHeight, kWidth);
    feed(path, 10 * kMs, {0, 300, 200});
    EXPECT_TRUE(path.isNewContact());
    EXPECT_TRUE(path.isLiftOffStage());
    EXPECT_FALSE(path.isMakeStage());
    EXPECT_EQ(path.currentContact().path_id, 1);
    EXPECT_EQ(path.currentContact().finger_id, 2);
    EXPECT_EQ(path.currentContact().velocity, (HIDPoint{0, 0}));
    EXPECT_EQ(path.stablePositionForUI(), path.currentContact().position);
    EXPECT_EQ(path.pixelDelta(), (HIDPoint{0, 0}));
    EXPECT_DOUBLE_EQ(path.timestamps().t_makeTouch, 10.0 * kMs);
}

TEST(HIDParserPath, HysteresisMovesTheCentreOnlyBeyondItsRadius) {
    const float justBeyond = 500.06f;
    const float lastReported = justBeyond - 0.05f;  // what v - r gives: the centre would not move on screen
    struct Case {
        float value, previousQuantized;
        bool moved;
        float newCenter;
    } cases[] = {
        {500.03f, 500.0f, false, 500.0f},  // inside the radius
        {500.2f, 500.0f, true, 500.15f},   // v - r
        {499.8f, 500.0f, true, 499.85f},   // v + r
        {justBeyond, lastReported, true, static_cast<float>(double(lastReported) + 0.025)},
    };
    for (const Case& c : cases) {
        float center = 500.0f;
        EXPECT_EQ(HIDParserPath::applyMinimumIncrementHysteresis(c.value, &center, c.previousQuantized, 0.05f), c.moved)
            << c.value;
        EXPECT_FLOAT_EQ(center, c.newCenter) << c.value;
    }
}

TEST(HIDParserPath, SmallMovesAreHeldAndLargeOnesReportTheCentreMove) {
    HIDParserPath path(kHeight, kWidth);
    feed(path, 10 * kMs, {0, 300, 200});
    feed(path, 18 * kMs, {0, 300.03f, 200});
    EXPECT_EQ(path.pixelDelta(), (HIDPoint{0, 0}));
    EXPECT_NEAR(path.currentContact().position.x, 300, 1e-3);
    feed(path, 26 * kMs, {0, 300.2f, 200});
    EXPECT_NEAR(path.pixelDelta().x, 0.15f, 1e-3);
    EXPECT_NEAR(path.cumulativeDeltas().x, 0.15f, 1e-3);
}

TEST(HIDParserPath, LiftFrameStampsLiftOffAndZeroesDampingBeforeTheBlend) {
    HIDParserPath path(kHeight, kWidth);
    feed(path, 10 * kMs, {0, 300, 200});
    feed(path, 18 * kMs, {0, 310, 200});
    ASSERT_GT(path.dampedSpeed(), 0);
    feed(path, 26 * kMs, {0, 320, 200, false});
    EXPECT_TRUE(path.isMakeStage());
    EXPECT_DOUBLE_EQ(path.timestamps().t_breakTouch, 26.0 * kMs);
    // Damping restarts from zero: the blend holds only this frame's share.
    const float a = std::exp2(-8.0f / 14.0f);
    EXPECT_NEAR(path.dampedVelocity().x, path.currentContact().velocity.x * (1 - a), 1e-3);
    EXPECT_NEAR(path.currentContact().position.x, 320, 1e-3);  // not filtered
}

TEST(HIDParserPath, DampedVelocityLosesHalfItsWeightEvery14ms) {
    struct Case {
        std::uint64_t gapTicks;
        double expectedWeightOfOld;
    } cases[] = {
        {8 * kMs, std::exp2(-8.0 / 14.0)},  // about 0.673
        {14 * kMs, 0.5},
        {kMs / 2, 1.0},  // under a millisecond: the damped velocity does not move
    };
    for (const Case& c : cases) {
        HIDParserPath path(kHeight, kWidth);
        feed(path, 100 * kMs, {0, 300, 200});
        path.setDampedVelocity({10, 0});
        feed(path, 100 * kMs + c.gapTicks, {0, 300.05f + 20, 200});  // velocity 20.05
        const float v = path.currentContact().velocity.x;
        EXPECT_NEAR(path.dampedVelocity().x, 10 * c.expectedWeightOfOld + v * (1 - c.expectedWeightOfOld), 1e-3)
            << c.gapTicks;
    }
}

TEST(HIDParserPath, EdgeZoneAndDivingButtonBorders) {
    struct Case {
        float x, y;
        bool edge, diving;
    } cases[] = {
        {200, 300, true, true}, {500, 125, true, false}, {500, 250, false, false},
        {500, 251, false, true}, {800, 300, true, true},  {799, 399, false, true},
    };
    for (const Case& c : cases) {
        HIDParserPath path(kHeight, kWidth);
        path.updateCurPrevContactsWith(*contact(kMs, {0, c.x, c.y}), kMs);
        EXPECT_EQ(path.isEdgeContact(), c.edge) << c.x << "," << c.y;
        EXPECT_EQ(path.isContactOnDivingButton(), c.diving) << c.x << "," << c.y;
    }
    HIDParserPath nan(kHeight, kWidth);
    auto child = contact(kMs, {0, 500, 300});
    child->setDoubleValue(std::numeric_limits<double>::quiet_NaN(), vorn::HIDField::DigitizerX);
    nan.updateCurPrevContactsWith(*child, kMs);
    EXPECT_TRUE(nan.isEdgeContact());
}

TEST(HIDParserPath, TransducerThreeIsAPalmWhateverItsTouch) {
    HIDParserPath path(kHeight, kWidth);
    path.updateCurPrevContactsWith(*contact(kMs, {0, 500, 300, true, true}), kMs);
    EXPECT_TRUE(path.isPalmContact());
    EXPECT_TRUE(path.isTouching());
    EXPECT_FALSE(path.isFingerOrRestingContact());
}

TEST(HIDParserPath, LiftOffNearTheEdgeExtrapolatesOneFrame) {
    struct Case {
        float y0, y1;
        bool nearEdge;
    } cases[] = {{200, 150, true}, {300, 280, false}, {140, 130, true}, {200, 190, false}};
    for (const Case& c : cases) {
        HIDParserPath path(kHeight, kWidth);
        feed(path, 10 * kMs, {0, 500, c.y0});
        feed(path, 18 * kMs, {0, 500, c.y1});
        feed(path, 26 * kMs, {0, 500, c.y1, false});
        EXPECT_EQ(path.fingerLiftoffNearEdgeframeInterval(), c.nearEdge) << c.y0 << "->" << c.y1;
    }
}

TEST(HIDPathStateBasic, ContactIndexNamesTheSlotAndLiftedSlotsEmptyNextFrame) {
    HIDPathStateBasic states(kHeight, kWidth);
    states.unpackContactFrame(frame(kMs, {{0, 500, 300}}).get(), kMs);
    ASSERT_NE(states.getParserPathforPathID(1), nullptr);
    EXPECT_EQ(states.getParserPathforPathID(1), states.getParserPath(1));
    EXPECT_EQ(states.getParserPathforPathID(1)->currentContact().finger_id, 2);
    EXPECT_EQ(states.getParserPathforPathID(2), nullptr);
    EXPECT_EQ(states.getParserPathforPathID(0), nullptr);
    EXPECT_EQ(states.numTouches(), 1);

    states.unpackContactFrame(frame(2 * kMs, {{0, 500, 300, false}}).get(), 2 * kMs);
    ASSERT_NE(states.getParserPathforPathID(1), nullptr);  // found in its lift frame
    EXPECT_EQ(states.numTouches(), 0);
    states.unpackContactFrame(frame(3 * kMs, {{1, 600, 300}}).get(), 3 * kMs);
    EXPECT_EQ(states.getParserPathforPathID(1), nullptr);
    EXPECT_NE(states.getParserPathforPathID(2), nullptr);
}

TEST(HIDPathStateBasic, FrameWithoutContactsEmptiesEverySlot) {
    HIDPathStateBasic states(kHeight, kWidth);
    states.unpackContactFrame(frame(kMs, {{0, 500, 300}, {1, 600, 300}, {2, 550, 350, true, true}}).get(), kMs);
    EXPECT_EQ(states.numTouches(), 2);
    EXPECT_EQ(states.numPalms(), 1);
    states.unpackContactFrame(frame(2 * kMs, {}).get(), 2 * kMs);
    for (int id = 1; id <= 14; ++id) EXPECT_EQ(states.getParserPathforPathID(id), nullptr) << id;
    EXPECT_EQ(states.numTouches(), 0);
    EXPECT_EQ(states.numPalms(), 0);
    EXPECT_EQ(states.bottomDivingPathIndex(), 0);
}

TEST(HIDPathStateBasic, LandingsCountAndHalveTheDampingOfContactsAfterThem) {
    HIDPathStateBasic states(kHeight, kWidth);
    states.unpackContactFrame(frame(kMs, {{0, 400, 300}, {3, 700, 300}}).get(), kMs);
    for (int id : {1, 4}) states.getParserPathforPathID(id)->setDampedVelocity({8, 0});
    // Contact 0 is listed before the two landings, contact 3 after them.
    states.unpackContactFrame(frame(kMs + kMs / 2, {{0, 400, 300}, {1, 500, 300}, {2, 600, 300}, {3, 700, 300}}).get(),
                              kMs + kMs / 2);
    EXPECT_EQ(states.numNewContacts(), 2);
    EXPECT_TRUE(states.anyNewContact());
    EXPECT_FLOAT_EQ(states.getParserPathforPathID(1)->dampedVelocity().x, 8);
    EXPECT_FLOAT_EQ(states.getParserPathforPathID(4)->dampedVelocity().x, 4);
}

TEST(HIDPathStateBasic, APalmThatDoesNotTouchStillCounts) {
    HIDPathStateBasic states(kHeight, kWidth);
    states.unpackContactFrame(frame(kMs, {{0, 500, 300, true, true}}).get(), kMs);
    states.unpackContactFrame(frame(2 * kMs, {{0, 500, 300, false, true}, {1, 600, 300}}).get(), 2 * kMs);
    EXPECT_EQ(states.numPalms(), 1);
    EXPECT_EQ(states.numTouches(), 1);
}

TEST(HIDPathStateBasic, FingersOnTheDivingButtonCountAClosePair) {
    struct Case {
        float dx, dy;
        float bottomY;
        int expected;
    } cases[] = {{29, 18, 350, 2}, {30, 18, 350, 1}, {29, 19, 350, 1}, {29, 18, 240, 0}};
    for (const Case& c : cases) {
        HIDPathStateBasic states(kHeight, kWidth);
        states.unpackContactFrame(frame(kMs, {{0, 500, c.bottomY}, {1, 500 + c.dx, c.bottomY - c.dy}}).get(), kMs);
        EXPECT_EQ(states.bottomDivingPathIndex(), 1);
        EXPECT_EQ(states.numFingersOnDivingButton(), c.expected) << c.dx << "," << c.dy << " at " << c.bottomY;
    }
}

TEST(HIDPathStateBasic, FastestFingerIsSpeedWeighted) {
    HIDPathStateBasic states(kHeight, kWidth);
    states.unpackContactFrame(frame(kMs, {{0, 400, 300}, {1, 600, 300}}).get(), kMs);
    states.getParserPathforPathID(1)->setDampedVelocity({2, 0});
    states.getParserPathforPathID(1)->setDampedSpeed(3);
    states.getParserPathforPathID(2)->setDampedVelocity({-2, 0});
    states.getParserPathforPathID(2)->setDampedSpeed(1);
    states.updateFastestFingerSpeed();
    EXPECT_FLOAT_EQ(states.dampedSpeedOfFastestFinger(), 2.5f);
    EXPECT_FLOAT_EQ(states.dampedVelocityOfFastestFinger().x, 2);
    EXPECT_FLOAT_EQ(states.dampedVelocityOfFastestFinger().y, 0);
}

TEST(HIDPathStateBasic, BadContactsAreSkippedOneByOne) {
    auto nonDigitizer = frame(kMs, {{0, 500, 300}});
    nonDigitizer->appendEvent(vorn::HIDEvent::scrollEvent(kMs, 0, 0, 0, 0));
    auto notANumber = frame(kMs, {{1, 400, 300}, {0, 500, 300}});
    notANumber->children()[1]->setDoubleValue(std::nan(""), vorn::HIDField::DigitizerY);
    struct Case {
        const char* name;
        std::shared_ptr<HIDEvent> event;
        std::int64_t offending;
        std::vector<std::int64_t> kept;  // contact indices left in the frame
    } cases[] = {
        {"index 14", frame(kMs, {{0, 500, 300}, {14, 500, 300}}), 14, {0}},
        {"index -1", frame(kMs, {{-1, 500, 300}, {2, 500, 300}}), -1, {2}},
        {"huge index", frame(kMs, {{std::numeric_limits<int>::max(), 500, 300}}), std::numeric_limits<int>::max(), {}},
        {"two contacts, one index: the first stays", frame(kMs, {{3, 500, 300}, {3, 600, 300}, {4, 700, 300}}), 3, {3, 4}},
        {"a scroll child", nonDigitizer, static_cast<std::int64_t>(vorn::HIDEventType::Scroll), {0}},
        {"NaN position of a contact landing now", notANumber, 0, {1}},
    };
    for (const Case& c : cases) {
        HIDPathStateBasic states(kHeight, kWidth);
        HIDPathStateBasic::RefusedContact first;
        EXPECT_EQ(states.refuseBadContacts(*c.event, &first), 1u) << c.name;
        EXPECT_EQ(first.value, c.offending) << c.name;
        std::vector<std::int64_t> kept;
        for (const auto& child : c.event->children()) kept.push_back(child->integerValueForField(vorn::HIDField::DigitizerIndex));
        EXPECT_EQ(kept, c.kept) << c.name;
        states.unpackContactFrame(c.event.get(), kMs);  // what is left is taken in
        EXPECT_EQ(states.numTouches(), static_cast<std::int32_t>(c.kept.size())) << c.name;
    }
    HIDPathStateBasic states(kHeight, kWidth);
    EXPECT_EQ(states.refuseBadContacts(*frame(kMs, {{0, 1, 1}, {13, 2, 2}}), nullptr), 0u);
    EXPECT_EQ(states.refuseBadContacts(*frame(kMs, {}), nullptr), 0u);
}

TEST(HIDPathStateBasic, ContactThatLosesItsPositionStaysWhereItWasAndStillLifts) {
    HIDPathStateBasic states(kHeight, kWidth);
    const auto take = [&](std::uint64_t t, const std::shared_ptr<HIDEvent>& e) {
        states.refuseBadContacts(*e, nullptr);
        states.unpackContactFrame(e.get(), static_cast<double>(t));
    };
    take(kMs, frame(kMs, {{0, 500, 300}}));
    take(2 * kMs, frame(2 * kMs, {{0, 520, 300}}));
    const HIDPoint before = states.getParserPathforPathID(1)->currentContact().position;
    for (std::uint64_t n = 3; n <= 5; ++n) {
        auto lost = frame(n * kMs, {{0, 0, 0}});
        lost->children()[0]->setDoubleValue(std::nan(""), vorn::HIDField::DigitizerX);
        take(n * kMs, lost);
        const HIDParserPath* path = states.getParserPathforPathID(1);
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->isTouching());
        EXPECT_FLOAT_EQ(path->currentContact().position.x, before.x) << "held in place, not moved";
        EXPECT_FLOAT_EQ(path->pixelDelta().x, 0) << "no motion is made up";
    }
    auto lift = frame(6 * kMs, {{0, 0, 0, false}});
    lift->children()[0]->setDoubleValue(std::nan(""), vorn::HIDField::DigitizerY);
    take(6 * kMs, lift);
    EXPECT_TRUE(states.getParserPathforPathID(1)->isMakeStage()) << "its lift is taken in";
    take(7 * kMs, frame(7 * kMs, {}));
    EXPECT_EQ(states.numTouches(), 0);
}
