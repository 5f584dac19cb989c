// Frame clock, geometry tables, ellipse filters and per-path tracking, checked
// on the library's own records.
#include "FrameGenerator.h"
#include "KalmeraAlg.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using kalmera::Contact;
using kalmera::FrameSpec;

struct FilterDeleter {
    void operator()(KMBinaryFilter* f) const { KMBinaryFilterFree(f); }
};

class Filter {
public:
    explicit Filter(int32_t family = 24) : f_(DGCreateBinaryFilter()) {
        const int32_t config[2] = {family, 0};
        int32_t echo;
        KMBinaryFilterInit(f_.get(), config, &echo);
    }
    KMBinaryFilter* operator->() { return f_.get(); }
    KMBinaryFilter* get() { return f_.get(); }
    std::vector<uint8_t> process(const FrameSpec& spec) {
        std::vector<uint8_t> b = kalmera::encodeFrame(spec);
        uint8_t* p = b.data();
        uint32_t n = static_cast<uint32_t>(b.size());
        KMBinaryFilterProcessFrame(f_.get(), &p, &n);
        return b;
    }

private:
    std::unique_ptr<KMBinaryFilter, FilterDeleter> f_;
};

Contact contact(uint8_t id, float major, float minor, float strength = 0.42f, uint8_t stage = 4) {
    Contact c;
    c.pathId = id;
    c.stage = stage;
    c.x = 80000;
    c.y = 120000;
    c.major = major;
    c.minor = minor;
    c.orientation = 0.4f;
    c.strength = strength;
    c.density = 0.75f;
    return c;
}

FrameSpec frame(uint8_t sequence, uint32_t time, std::vector<Contact> contacts) {
    FrameSpec f;
    f.sequence = sequence;
    f.timeMs = time;
    f.contacts = std::move(contacts);
    return f;
}

class Quiet : public ::testing::Test {
protected:
    void SetUp() override { vorn::LogSystem::setStderrEnabled(false); }
    void TearDown() override { vorn::LogSystem::setStderrEnabled(true); }
};

using TimeState = Quiet;

TEST_F(TimeState, IntervalInTwelfthsOfAMillisecond) {
    constexpr int32_t kAny = INT32_MIN;
    struct Step {
        uint8_t sequence;
        uint32_t time;
        int32_t interval;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"16 ms apart", {{1, 1000, 200}, {2, 1016, 192}}},
        {"equal stamps, sequence 5 then 7", {{5, 1000, kAny}, {7, 1000, 400}}},
        {"previous number 0 takes the nominal branch", {{1, 5000, 200}}},
        {"previous number 0, sequence 3", {{3, 5000, 600}}},
        {"2 ms is not an advance", {{1, 1000, 200}, {2, 1002, 200}}},
        {"sequence going back", {{9, 1000, kAny}, {8, 1000, -200}}},
        {"huge jump saturates", {{1, 0, 200}, {2, 0x7FFFFFFF, INT32_MAX}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KMTimeState t;
        alg_InitTimeState(&t, 60);
        EXPECT_EQ(t.nominalInterval, 200);
        for (const Step& s : c.steps) {
            alg_UpdateTimeState(&t, s.sequence, s.time);
            if (s.interval != kAny) {
                EXPECT_EQ(t.frameInterval, s.interval);
            }
        }
    }
    KMTimeState zero;
    alg_InitTimeState(&zero, 0);
    EXPECT_EQ(zero.nominalInterval, 0);
}

TEST_F(TimeState, NonPositiveIntervalGivesNoStrengthRate) {
    Filter f;
    f.process(frame(9, 1000, {contact(1, 5000, 4300, 0.4f)}));
    f.process(frame(8, 1000, {contact(1, 5000, 4300, 0.8f)}));  // interval -200
    EXPECT_EQ(f->time.frameInterval, -200);
    EXPECT_EQ(f->paths.slots[1].strengthRate, 0.0f);
    f.process(frame(8, 1000, {}));  // interval 0 while the path ends
    EXPECT_EQ(f->time.frameInterval, 0);
    EXPECT_EQ(f->paths.slots[1].strengthRate, 0.0f);
    EXPECT_TRUE(std::isfinite(f->paths.slots[1].strengthRate));
}

TEST_F(TimeState, OnlyFramesPastTheHeaderChecksAdvanceTheClock) {
    const struct {
        const char* name;
        void (*patch)(std::vector<uint8_t>&);
        bool advances;
    } cases[] = {
        {"header only", [](std::vector<uint8_t>& b) { b.resize(32); b[22] = 0; b[16] = b[17] = 0; }, true},
        {"too few payload bytes for the contacts", [](std::vector<uint8_t>& b) { b[16] = 47; }, true},
        {"path payload past the end", [](std::vector<uint8_t>& b) { b[14] = 200; }, true},
        {"other format", [](std::vector<uint8_t>& b) { b[0] = 0x77; }, false},
        {"header too short", [](std::vector<uint8_t>& b) { b.resize(31); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Filter f;
        f.process(frame(3, 1000, {contact(1, 5000, 4300)}));
        std::vector<uint8_t> b = kalmera::encodeFrame(frame(4, 1016, {contact(1, 5000, 4300)}));
        c.patch(b);
        uint8_t* p = b.data();
        uint32_t n = static_cast<uint32_t>(b.size());
        EXPECT_EQ(KMBinaryFilterProcessFrame(f.get(), &p, &n), 1);
        EXPECT_EQ(f->time.sequence, c.advances ? 4 : 3);
        EXPECT_EQ(f->time.timeMs, c.advances ? 1016 : 1000);
        const bool accepted = std::string(c.name) == "header only";
        EXPECT_EQ(f->paths.slots[1].frameCount, accepted ? 0 : 1) << "an accepted empty frame ends the touch; a rejected one is not tracked";
    }
}

using Geometry = Quiet;

TEST_F(Geometry, FamilyTablesAndLimits) {
    Filter f(24);
    const KMSurfaceGeometry& g = f->geometry;
    EXPECT_EQ(g.rows, 64);
    EXPECT_EQ(g.columns, 48);
    EXPECT_FLOAT_EQ(kmRowPitch(&g), 4119.6f);
    EXPECT_FLOAT_EQ(kmColumnPitch(&g), 4129.8f);
    EXPECT_FLOAT_EQ(g.columnPositions[0], -4129.8f);
    EXPECT_FLOAT_EQ(g.columnPositions[63], 62 * 4129.8f);
    EXPECT_FLOAT_EQ(g.xMargin[0], 4129.8f * 58 / 256 * 1.34f);
    EXPECT_FLOAT_EQ(g.xLimits[0], 47 * 4129.8f + g.xMargin[0]);
    EXPECT_FLOAT_EQ(g.yLimits[1], -g.yMargin[0]);
    EXPECT_EQ(Ypos2Brow(&g, 4119.6f * 2.5f), 3);
    EXPECT_FLOAT_EQ(Xpos2Ecol_float(&g, 4129.8f * 7), 40.0f);
    for (int32_t family : {26, 40}) {
        Filter unknown(family);
        const KMSurfaceGeometry& u = unknown->geometry;
        EXPECT_EQ(u.rows, 0);
        EXPECT_EQ(u.columnPitch, 0.0f);
        EXPECT_EQ(u.rowPitchScale, 0.0f);
        EXPECT_EQ(u.sideEdgeFactor, 1.0f);
        EXPECT_EQ(u.topBottomEdgeFactor, 1.0f);
        EXPECT_EQ(Ypos2Brow(&u, 5000), 0) << "no division by a zero pitch";
        EXPECT_EQ(Xpos2Ecol_float(&u, 5000), 0.0f);
    }
}

TEST_F(Geometry, EdgeDistancesScaleOutsideTheGrid) {
    Filter f(31);
    const KMSurfaceGeometry* g = &f->geometry;
    const float x = g->lowestColumn - 500;
    EXPECT_FLOAT_EQ(alg_ComputeMinDistToSideElectrodes(g, 1, x), -500 / 2.21f);
    EXPECT_FLOAT_EQ(alg_ComputeMinDistToSideElectrodes(g, 0, x), -500);
    EXPECT_FLOAT_EQ(alg_ComputeMinDistToEdges(g, 0x4 | 0x1, x, 100000), -500 / 2.21f + g->xMargin[0]);
    EXPECT_FLOAT_EQ(alg_ComputeMinDistToEdges(g, 0x3e, x, 100000), -500 / 2.21f);
    EXPECT_EQ(alg_FindSwipeEdgeType(g, g->lowestColumn + 100, 100000, 5, 0), 0);
    EXPECT_EQ(alg_FindSwipeEdgeType(g, g->highestColumn - 100, 100000, -5, 0), 1);
    EXPECT_EQ(alg_FindSwipeEdgeType(g, 80000, g->highestRow - 100, 0, -5), 2);
    EXPECT_EQ(alg_FindSwipeEdgeType(g, 80000, g->lowestRow + 100, 0, 5), 3);
}

using Ellipse = Quiet;

TEST_F(Ellipse, SmoothingFollowsTheSizeOfTheJump) {
    const struct {
        float factor;
        float share;
    } cases[] = {{1.30f, 1.0f}, {1.20f, 0.7f}, {1.10f, 0.4f}, {0.70f, 1.0f}};
    for (const auto& c : cases) {
        KMEllipse smoothed{0.5f, 10000, 8000, 1.25f};
        const KMEllipse next{0.5f, 10000 * c.factor, 8000, 1.25f * c.factor};
        alg_SmoothEllipseAxes(&next, &smoothed, 0, 1, 0.4f);
        EXPECT_NEAR(smoothed.major, 10000 + c.share * (next.major - 10000), 0.5) << c.factor;
    }
    KMEllipse round{0.9f, 5000, 4800, 1.04f};
    const KMEllipse nextRound{0.2f, 5100, 4700, 1.1f};
    alg_SmoothEllipseAxes(&nextRound, &round, 0, 1, 0.4f);
    EXPECT_FLOAT_EQ(round.orientation, 1.5707964f);
    KMEllipse small{0, 3000, 2000, 0};
    EXPECT_EQ(alg_ComputeContactEccentricity(&small, 4000), 1.0f);
}

TEST_F(Ellipse, SustainedPeakFreezesNearTheEdge) {
    Filter f;
    const KMSurfaceGeometry* g = &f->geometry;
    const KMEllipse bigger{0.3f, 9000, 8000, 1.125f};
    const float cx = 80000;
    for (float x : {g->lowestColumn + 1500.0f, cx}) {
        KMEllipse sustained{0.3f, 6000, 5000, 1.2f};
        int16_t density = 100;
        alg_SustainPeakEllipseAxes(g, &bigger, &sustained, 200, &density, 0, 0, x, 120000, 0.4f);
        if (x == cx) {
            EXPECT_FLOAT_EQ(sustained.major, 0.4f * 9000 + 0.6f * 6000);
            EXPECT_EQ(density, 140);
        } else {
            EXPECT_FLOAT_EQ(sustained.major, 6000) << "frozen within 2000 of the edge";
            EXPECT_EQ(density, 100);
        }
    }
}

TEST_F(Ellipse, CovarianceRoundTripsAnEllipse) {
    double cov[2][2];
    alg_getEllipseCovariance(0.6f, 12000, 7000, cov);
    KMEllipse e{};
    CovarianceToEllipseAxes(cov, &e, 1.0f, 6000);
    EXPECT_NEAR(e.major, 12000, 1);
    EXPECT_NEAR(e.minor, 7000, 1);
    EXPECT_NEAR(std::fmod(e.orientation + M_PI, M_PI), 0.6, 1e-4);
    const double singular[2][2] = {{1, 2}, {2, 1}};
    EXPECT_TRUE(std::isfinite(CovarianceToEllipseAxes(singular, &e, 1.0f, 6000))) << "negative determinant";
    EXPECT_TRUE(std::isfinite(e.minor));
}

using Tracking = Quiet;

TEST_F(Tracking, LargeContactAccumulatorGrowsThreeHundredAFrame) {
    Filter f;
    FrameSpec spec = frame(1, 1000, {contact(1, 7000, 6000)});
    spec.flags = 0x04000000;  // unsmoothed: the smoothed major is exactly 7000
    for (int n = 1; n <= 20; ++n) {
        spec.sequence = static_cast<uint8_t>(n);
        spec.timeMs = 1000 + 16 * n;
        f.process(spec);
        EXPECT_FLOAT_EQ(f->paths.slots[1].largeAccumulator, 300.0f * n);
    }
    EXPECT_FLOAT_EQ(f->paths.slots[1].largeAccumulator, 6000.0f);
}

TEST_F(Tracking, ZeroStrengthStoresPositionOnly) {
    Filter f;
    Contact c = contact(4, 5000, 4300, 0.0f);
    c.x = 12345;
    f.process(frame(1, 1000, {c}));
    const KMPathSlot& s = f->paths.slots[4];
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.touchStartTime, 0);
    EXPECT_FLOAT_EQ(s.x, 12345);
}

TEST_F(Tracking, RepeatedPathIdCountsOnce) {
    Filter f;
    Contact a = contact(6, 5000, 4300);
    Contact b = a;
    b.x = 150000;
    f.process(frame(1, 1000, {a, b}));
    EXPECT_EQ(f->paths.slots[6].frameCount, 1);
    EXPECT_FLOAT_EQ(f->paths.slots[6].x, a.x);
    f.process(frame(2, 1016, {a, b}));
    EXPECT_EQ(f->paths.slots[6].frameCount, 2);
}

TEST_F(Tracking, TouchLifecycleTimes) {
    Filter f;
    f.process(frame(1, 1000, {contact(2, 5000, 4300)}));
    const KMPathSlot& s = f->paths.slots[2];
    EXPECT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.touchStartTime, 1000);
    EXPECT_EQ(s.touchConfirmTime, 1000) << "nothing touched before: confirmed at once";
    f.process(frame(2, 1016, {contact(2, 5000, 4300)}));
    f.process(frame(3, 1032, {}));
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.absentFrames, 1);
    EXPECT_EQ(s.releaseTime, 1032);
    EXPECT_EQ(s.liftTime, 1032);
    EXPECT_EQ(s.smoothed.major, 0.0f);
}

TEST_F(Tracking, StylusPayloadSetsOrClearsThePresentFlag) {
    const struct {
        uint16_t version;
        uint8_t present;
        uint8_t expected;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {2, 0, 1}};
    for (const auto& c : cases) {
        Filter f;
        FrameSpec spec = frame(1, 1000, {contact(1, 5000, 4300)});
        spec.stylus = kalmera::Stylus{1000, 2000, 0.3f, 0.5f, 990, c.present, c.version};
        f.process(spec);
        EXPECT_EQ(f->paths.stylusPresent, c.expected) << c.version << "/" << int(c.present);
        if (c.version == 1) {
            EXPECT_FLOAT_EQ(f->paths.stylus.x, 1000);
            EXPECT_EQ(f->paths.stylus.timeMs, 990);
        }
    }
}

TEST_F(Tracking, TouchHistoryStaysFiniteWithNothingInRange) {
    Filter f;
    for (uint8_t n = 1; n <= 30; ++n) f.process(frame(n, 1000u + 16u * n, {contact(1, 5000, 4300, 0.42f, 1), contact(2, 6000, 5000, 0.5f, 2)}));
    const KMTouchHistory& h = f->paths.history;
    for (float v : {h.geoAr, h.geoMean, h.geoMeanSquare, h.meanMinor, h.touchSeenK417}) EXPECT_TRUE(std::isfinite(v));
    for (int id : {1, 2}) EXPECT_TRUE(std::isfinite(f->paths.slots[id].meanLogProbability));
    // Paths that come into range later classify normally.
    std::vector<uint8_t> last;
    for (uint8_t n = 31; n <= 60; ++n) last = f.process(frame(n, 1000u + 16u * n, {contact(1, 5000, 4300, 0.42f, 4)}));
    EXPECT_EQ(last[32 + 2], 2);
}

}  // namespace
