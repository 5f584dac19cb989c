// The per-path identification rules, the thumb test, the rectangles and the
// clustering of separated hands.
#include "FrameGenerator.h"
#include "KalmeraUnitFixture.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct Fixture : KalmeraUnitFixture {

    // A settled path: many frames, confirmed, with a fixed palm evidence.
    KMPathSlot& settled(int id, uint8_t stage, uint8_t identity, float meanLogProbability, float x = 80000, float y = 120000) {
        KMPathSlot& s = filter->paths.slots[id];
        s.frameCount = 30;
        s.stage = stage;
        s.identity = identity;
        s.x = x;
        s.y = y;
        s.strength = 100;
        s.density = 190;
        s.smoothed = s.sustained = KMEllipse{0.3f, 5000, 4300, 1.16f};
        s.sustainedDensity = 190;
        s.peakStrength = 110;
        s.touchStartTime = s.touchConfirmTime = 500;
        s.largestSideDist = s.largestTopBottomDist = 20000;
        s.inRangeCount = 1e6f;  // the running mean no longer moves
        s.meanLogProbability = meanLogProbability;
        return s;
    }
};

using Identification = Fixture;

TEST_F(Identification, PerPathRules) {
    const struct {
        const char* name;
        uint8_t stage;
        uint8_t identity;
        float meanLogProbability;
        uint8_t expected;
    } cases[] = {
        {"stage-4 path below ln 0.001 is a palm by its own evidence", 4, 2, -7.0f, 6},
        {"stage-3 likewise", 3, 0, -7.0f, 6},
        {"stage-5 palm stays palm", 5, 8, 0.0f, 8},
        {"stage-5 light palm stays 6", 5, 6, 0.0f, 6},
        {"host identity 13 untouched", 4, 13, -7.0f, 13},
        {"a settled fingertip is a finger", 4, 2, -0.01f, 2},
        {"stage 2 is never marked palm", 2, 2, -7.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        KMPathSlot& s = settled(5, c.stage, c.identity, c.meanLogProbability);
        s.lastIdentity = 77;
        filter->time.timeMs = 1000;
        alg_IdentifyPathsPiecemeal(&filter->paths, &filter->geometry, &filter->time, 1);
        EXPECT_EQ(s.identity, c.expected);
        EXPECT_EQ(s.lastIdentity, c.identity == 13 ? 77 : c.expected) << "the host's path keeps its last identity";
    }
}

TEST_F(Identification, FirstFrameUndecidedUnlessConfirmedAtOnce) {
    KMPathSlot& s = settled(3, 4, 2, 0.0f);
    s.frameCount = 1;
    s.touchConfirmTime = 400;  // confirmed in an earlier touch
    alg_IdentifyPathsPiecemeal(&filter->paths, &filter->geometry, &filter->time, 1);
    EXPECT_EQ(s.identity, 0);
    s.touchConfirmTime = s.touchStartTime;
    alg_IdentifyPathsPiecemeal(&filter->paths, &filter->geometry, &filter->time, 1);
    EXPECT_EQ(s.identity, 2);
}

TEST_F(Identification, ThumbTestAtItsBounds) {
    const struct {
        float eccentricity, minor;
        bool thumb;
    } cases[] = {{1.33f, 9300, false}, {1.5f, 9300, true}, {1.33f, 13000, false}, {1.2f, 20000, false}, {1.36f, 20000, true}, {1.45f, 11800, true}};
    for (const auto& c : cases) {
        KMPathSlot s{};
        s.smoothed = s.sustained = KMEllipse{0, c.minor * c.eccentricity, c.minor, c.eccentricity};
        EXPECT_EQ(alg_PathHasThumbEccentricity(&s, &filter->geometry.levels) != 0, c.thumb) << c.eccentricity << " " << c.minor;
    }
}

TEST_F(Identification, RectanglesOverlapOnlyWhenBothRangesMeet) {
    const auto rect = [](uint32_t rowLo, uint32_t rowHi, uint32_t colLo, uint32_t colHi) { return rowLo | rowHi << 8 | colLo << 16 | colHi << 24; };
    EXPECT_TRUE(doOverlap(rect(5, 10, 5, 10), rect(10, 12, 1, 5)));
    EXPECT_FALSE(doOverlap(rect(5, 10, 5, 10), rect(11, 12, 5, 10)));
    EXPECT_FALSE(doOverlap(rect(5, 10, 5, 10), rect(5, 10, 11, 12)));
    EXPECT_FALSE(doOverlap(rect(5, 10, 5, 10), 0)) << "no flagged cluster in the previous frame";
    const uint32_t r = alg_ImageRectCoveringEllipse(&filter->geometry, 41298, 41196, 0, 8000, 8000);
    EXPECT_EQ(r & 0xFF, 9u);
    EXPECT_EQ((r >> 8) & 0xFF, 12u);
    EXPECT_EQ(alg_ImageRectCoveringEllipse(&filter->geometry, -90000, -90000, 0, 1000, 1000) & 0xFFFF, 0u) << "off the grid: 0";
}

TEST_F(Identification, SummaryMaskBits) {
    settled(1, 4, 2, 0);
    settled(2, 4, 8, 0, 140000);
    settled(3, 4, 12, 0, 20000);
    KMPathSlot& fresh = settled(4, 4, 0, 0, 100000, 200000);
    fresh.frameCount = 1;
    fresh.touchConfirmTime = 0;
    alg_UpdateTouchHoverDetectionFlags(&filter->paths);
    EXPECT_EQ(filter->paths.summaryMask, 0x0010 | 0x0001 | 0x0004 | 0x0100);
}

TEST_F(Identification, SeparatedHandsFallIntoTwoClusters) {
    // Three fingertips at the top left, three at the bottom right.
    const float spots[6][2] = {{30000, 30000}, {45000, 34000}, {60000, 30000}, {150000, 220000}, {165000, 224000}, {180000, 220000}};
    for (int i = 0; i < 6; ++i) settled(i + 1, 4, 2, 0, spots[i][0], spots[i][1]);
    KMClassificationFrame frame;
    std::memset(&frame, 0, sizeof frame);
    alg_InitializePassiveStylusFeatures(&frame.passive);
    alg_ClassifyPalmsWithStylus(&filter->paths, &filter->geometry, &filter->time, 0, &frame, filter->paths.clusterRects);
    ASSERT_EQ(frame.numInRange, 6);
    const KMPathSlot* slots = filter->paths.slots;
    for (int i : {2, 3}) EXPECT_EQ(slots[i].clusterBit, slots[1].clusterBit);
    for (int i : {5, 6}) EXPECT_EQ(slots[i].clusterBit, slots[4].clusterBit);
    EXPECT_NE(slots[1].clusterBit, slots[4].clusterBit);
    EXPECT_EQ(frame.clusters[0].count, 3);
    EXPECT_GT(frame.clustsDist, 200000.0f);
}

}  // namespace
