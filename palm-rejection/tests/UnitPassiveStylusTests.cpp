// Passive-stylus recognition (the size gate and the tip decision, branch by
// branch), a written frame sequence that must end as identity 4, the
// previous-frame overlap that marks a lone finger by a palm, and the greedy
// clustering pass that must not move a path for a zero improvement.
#include "FrameGenerator.h"
#include "KalmeraUnitFixture.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct PassiveStylus : KalmeraUnitFixture {

    // Feeds the frames through the frame entry; returns the identities written
    // back into each frame's records, in record order.
    std::vector<std::vector<uint8_t>> run(const std::vector<kalmera::FrameSpec>& frames) {
        std::vector<std::vector<uint8_t>> identities;
        for (const auto& spec : frames) identities.push_back(process(spec));
        return identities;
    }
    std::vector<uint8_t> process(const kalmera::FrameSpec& spec) {
        std::vector<uint8_t> bytes = kalmera::encodeFrame(spec);
        uint8_t* data = bytes.data();
        uint32_t length = static_cast<uint32_t>(bytes.size());
        KMBinaryFilterProcessFrame(filter.get(), &data, &length);
        std::vector<uint8_t> out;
        for (size_t k = 0; k < spec.contacts.size(); ++k) out.push_back(bytes[32 + k * 48 + 2]);
        return out;
    }
};

// A contact described by the values the two tests read.
struct Tip {
    float edge = 20000;  // both largest edge distances
    float smEcc = 1.1f, spEcc = 1.1f;
    float smMinor = 2000, smMajor = 2200, spMinor = 2000, spMajor = 2200;
    int16_t strength = 90;
};

KMPathSlot slotOf(const Tip& t) {
    KMPathSlot s{};
    s.largestSideDist = s.largestTopBottomDist = t.edge;
    s.smoothed = KMEllipse{0, t.smMajor, t.smMinor, t.smEcc};
    s.sustained = KMEllipse{0, t.spMajor, t.spMinor, t.spEcc};
    s.strength = t.strength;
    return s;
}

TEST(PassiveStylusCandidate, SizeGateOnEachSideOfTheEdge) {
    const auto with = [](auto change) {
        Tip t;
        change(t);
        return t;
    };
    const struct {
        const char* name;
        Tip tip;
        bool candidate;
    } cases[] = {
        // Inside (L > -3000): "small" by roundness, or by size while less round.
        {"small round tip", Tip{}, true},
        {"less round but thin and light", with([](Tip& t) { t.smEcc = t.spEcc = 1.7f, t.strength = 140; }), true},
        {"less round and pressed hard", with([](Tip& t) { t.smEcc = t.spEcc = 1.7f, t.strength = 150; }), false},
        {"less round and wide", with([](Tip& t) { t.smEcc = t.spEcc = 1.7f, t.smMinor = 5800, t.smMajor = 6000; }), false},
        {"elongated", with([](Tip& t) { t.smEcc = t.spEcc = 1.8f; }), false},
        {"roundness needs both ellipses", with([](Tip& t) { t.spEcc = 1.5f, t.strength = 150; }), false},
        {"both round enough", with([](Tip& t) { t.spEcc = 1.49f, t.strength = 150; }), true},
        {"smoothed minor at its bound", with([](Tip& t) { t.smMinor = 6600, t.smMajor = 7000; }), false},
        {"smoothed minor just under", with([](Tip& t) { t.smMinor = 6599, t.smMajor = 7000; }), true},
        {"sustained minor at its bound", with([](Tip& t) { t.spMinor = 6500, t.spMajor = 7000; }), false},
        {"smoothed major at its bound", with([](Tip& t) { t.smMajor = 10100; }), false},
        {"sustained major at its bound", with([](Tip& t) { t.spMajor = 9100; }), false},
        {"smoothed geometric mean at its bound", with([](Tip& t) { t.smMinor = 5929, t.smMajor = 10000; }), false},
        {"sustained geometric mean at its bound", with([](Tip& t) { t.spMinor = 6400, t.spMajor = 8100; }), false},
        {"strength at its bound", with([](Tip& t) { t.strength = 190; }), false},
        {"strength just under", with([](Tip& t) { t.strength = 189; }), true},
        // Beyond the edge (L <= -3000): tighter limits throughout.
        {"tip 3 mm beyond the edge", with([](Tip& t) { t.edge = -3000; }), true},
        {"just inside uses the wide limits", with([](Tip& t) { t.edge = -2999, t.strength = 160; }), true},
        {"beyond the edge, pressed", with([](Tip& t) { t.edge = -3000, t.strength = 150; }), false},
        {"beyond the edge, smoothed eccentricity 1.37", with([](Tip& t) { t.edge = -3000, t.smEcc = 1.37f; }), false},
        {"beyond the edge, sustained eccentricity 1.41", with([](Tip& t) { t.edge = -3000, t.spEcc = 1.41f; }), false},
        {"beyond the edge, smoothed minor 5600", with([](Tip& t) { t.edge = -3000, t.smMinor = 5600, t.smMajor = 5700; }), false},
        {"beyond the edge, sustained minor 5400", with([](Tip& t) { t.edge = -3000, t.spMinor = 5400, t.spMajor = 5500; }), false},
        {"beyond the edge, smoothed major 7100", with([](Tip& t) { t.edge = -3000, t.smMajor = 7100; }), false},
        {"beyond the edge, sustained major 7200", with([](Tip& t) { t.edge = -3000, t.spMajor = 7200; }), false},
        {"beyond the edge, smoothed geometric mean 6300", with([](Tip& t) { t.edge = -3000, t.smMinor = 5591, t.smMajor = 7099; }), false},
        {"beyond the edge, sustained geometric mean 6200", with([](Tip& t) { t.edge = -3000, t.spMinor = 5340, t.spMajor = 7199; }), false},
        {"beyond the edge, both means just under", with([](Tip& t) { t.edge = -3000, t.smMinor = t.spMinor = 5300, t.smMajor = t.spMajor = 7000; }), true},
    };
    for (const auto& c : cases) {
        const KMPathSlot s = slotOf(c.tip);
        EXPECT_EQ(alg_isPathPassiveStylusCandidate(&s) != 0, c.candidate) << c.name;
    }
}

TEST(PassiveStylusDecision, EachBranchOfTheTree) {
    struct Case {
        const char* name;
        float geoF1, edge, z;
        int32_t frameCount;
        float firstStrength, spEcc;
        int16_t sustainedDensity;
        bool passive;
    };
    const Case cases[] = {
        {"small, inside, strength dropped by 7", 6000, 0, -7.0f, 5, 200, 2, 250, true},
        {"small, inside, drop of exactly 6.5", 6000, 0, -6.5f, 5, 200, 2, 250, true},
        {"small, inside, light first touch", 6000, 0, -6.0f, 5, 116.5f, 2, 250, true},
        {"small, inside, firm first touch", 6000, 0, -6.0f, 5, 117, 2, 250, false},
        {"first frame: the drop counts as 0", 6000, 0, -7.0f, 1, 200, 2, 250, false},
        {"geo_f1 at its first bound is still small", 6249.222f, 0, -7.0f, 5, 200, 2, 250, true},
        {"small, at the edge bound, round", 6000, -1269.3971f, 0, 5, 200, 1.1608f, 250, true},
        {"small, beyond, not round", 6000, -1300, 0, 5, 200, 1.17f, 250, false},
        {"small, beyond, strength fell", 6000, -1300, -0.5f, 5, 200, 1.0f, 250, false},
        {"medium, light density, firm first touch", 6400, 0, 0, 5, 88, 2, 169, true},
        {"medium, dense", 6400, 0, 0, 5, 88, 2, 170, false},
        {"medium, first strength at its bound", 6400, 0, 0, 5, 87.5f, 2, 100, false},
        {"medium at its upper bound", 6583.1006f, 0, 0, 5, 100, 2, 100, true},
        {"large", 6584, 0, -7.0f, 5, 100, 1.0f, 100, false},
    };
    for (const Case& c : cases) {
        KMPathSlot s{};
        s.geoF1 = c.geoF1;
        s.largestSideDist = s.largestTopBottomDist = c.edge;
        s.zareaNumerator = c.z;
        s.frameCount = c.frameCount;
        s.firstStrength = c.firstStrength;
        s.sustained.eccentricity = c.spEcc;
        s.sustainedDensity = c.sustainedDensity;
        EXPECT_EQ(alg_isPassiveStylus(&s) != 0, c.passive) << c.name;
    }
}

TEST_F(PassiveStylus, WritingHandMarksItsTipAsStylus) {
    // The generated "stylus" scene: the heel of a hand rests, and from frame 4 a
    // passive stylus tip writes above it.
    for (uint32_t seed : {1u, 2u, 7u}) {
        SCOPED_TRACE(seed);
        SetUp();
        const auto frames = kalmera::scenario("stylus", 40, seed);
        ASSERT_TRUE(frames);
        const auto ids = run(*frames);
        ASSERT_EQ(ids.back().size(), 2u);
        EXPECT_TRUE(ids.back()[0] == 6 || ids.back()[0] == 8) << "the resting hand is a palm";
        EXPECT_EQ(ids.back()[1], 4) << "the tip is a passive stylus";
        EXPECT_EQ(ids[4][1], 0) << "undecided in its first frame";
    }
}

TEST_F(PassiveStylus, TipAloneIsNotJudged) {
    // Without a second contact the stylus test never runs: a lone tip is a finger.
    kalmera::FrameGenerator g(3);
    g.add({kalmera::ContactKind::PassiveStylus, 1, 0, 29, 90000, 100000, 200, 120});
    EXPECT_EQ(run(g.frames(30)).back()[0], 2);
}

TEST_F(PassiveStylus, LoneFingerOverlappingAPalmOfThePreviousFrameIsMarked) {
    // A palm-and-finger frame: the finger is the other cluster's only path. It
    // is marked palm too only when it was a palm last frame (or lies close to
    // the palm) and its rectangle overlaps a cluster rectangle of the previous
    // frame.
    const auto frames = kalmera::scenario("palm-and-finger", 40, 2);
    ASSERT_TRUE(frames);
    std::vector<kalmera::FrameSpec> lead(frames->begin(), frames->begin() + 29);
    const kalmera::FrameSpec last = (*frames)[29];  // both touching, stage 4
    run(lead);
    const KMBinaryFilter before = *filter;
    const uint32_t wholeGrid = 1u | 64u << 8 | 1u << 16 | 48u << 24;
    const struct {
        const char* name;
        uint8_t lastIdentity;
        uint32_t previousRect;
        uint8_t expected;
        const char* logged;
    } cases[] = {
        {"was a palm, overlaps", 6, wholeGrid, 8, "Overlap found"},
        {"was a palm, nothing flagged last frame", 6, 0, 2, "No Overlap"},
        {"far finger, overlaps", 2, wholeGrid, 2, "No Overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *filter = before;
        filter->paths.slots[2].lastIdentity = c.lastIdentity;
        filter->paths.clusterRects[0] = c.previousRect;
        filter->paths.clusterRects[1] = 0;
        vorn::LogCapture log(vorn::LogLevel::Debug);
        const auto ids = process(last);
        EXPECT_TRUE(ids[0] == 6 || ids[0] == 8);
        EXPECT_EQ(ids[1], c.expected);
        EXPECT_TRUE(log.containsSubstring(c.logged));
    }
}

TEST_F(PassiveStylus, GreedyPassWithoutAPositiveImprovementMovesNothing) {
    // Four identical paths with unit covariance: every move leaves the score at
    // exactly 0, so the pass answers -1 and no cluster bit changes.
    KMPathCollection* c = &filter->paths;
    KMClassificationFrame f;
    std::memset(&f, 0, sizeof f);
    const double unit[2][2] = {{1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        KMPathSlot& s = c->slots[i + 1];
        s.frameCount = 10;
        s.clusterBit = i < 2 ? 0 : 1;
        alg_updateCovObj2Sum(&s.cov, 0, 0, unit);
        alg_updateCovObjSum(&s.column, 0, 1);
        f.pathIds[i] = static_cast<int8_t>(i + 1);
        f.inRange[i] = static_cast<int8_t>(i);
    }
    f.numActive = f.numInRange = 4;
    alg_GMMClusterCovInitialization(c, &f);
    ASSERT_EQ(c->score, 0.0);
    EXPECT_EQ(alg_GMMGreedySwap(c, &f), -1.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->slots[i + 1].clusterBit, i < 2 ? 0 : 1) << i;
}

}  // namespace
