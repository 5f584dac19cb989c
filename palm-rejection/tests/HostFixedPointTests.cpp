// The exported fixed-point and numeric helpers, called as a host calls them.
#include "KalmeraHost.h"

#include <cmath>

namespace kalmera::testing {
namespace {

TEST(HostFixedPoint, IntegerSquareRoots) {
    auto root = symbol<uint16_t (*)(uint32_t)>("lsqrt");
    auto rounded = symbol<uint32_t (*)(uint64_t)>("rndllsqrt");
    ASSERT_TRUE(root && rounded);
    const struct {
        uint32_t x;
        uint16_t expected;
    } floors[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {24, 4}, {25, 5}, {65535, 255}, {0xFFFE0001u, 65535}, {0xFFFFFFFFu, 65535}};
    for (const auto& c : floors) EXPECT_EQ(root(c.x), c.expected) << c.x;
    const struct {
        uint64_t x;
        uint32_t expected;
    } nearest[] = {{0, 0}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {12, 3}, {13, 4}, {(1ull << 62) - 1, 1u << 31}, {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu}};
    for (const auto& c : nearest) EXPECT_EQ(rounded(c.x), c.expected) << c.x;
}

TEST(HostFixedPoint, SineTableIsAQuarterWave) {
    const int16_t* table = symbol<const int16_t*>("gSineTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 804);
    EXPECT_EQ(table[64], 32767);
    for (int i = 0; i <= 64; ++i) EXPECT_EQ(table[i], std::lround(32767.0 * std::sin(i * M_PI / 128.0))) << i;
}

TEST(HostFixedPoint, SineCosineAndArctangent) {
    auto qsin = symbol<int16_t (*)(int16_t)>("qsin");
    auto qcos = symbol<int16_t (*)(int16_t)>("qcos");
    auto qatan2l = symbol<int16_t (*)(int32_t, int32_t)>("qatan2l");
    ASSERT_TRUE(qsin && qcos && qatan2l);
    const struct {
        int16_t angle;
        int16_t sine;
    } sines[] = {{0, 0}, {0x4000, 32767}, {-0x4000, -32767}, {0x2000, 23170}, {0x0080, 402}, {0x7F00, 804}, {-0x8000, 0}};
    for (const auto& c : sines) EXPECT_EQ(qsin(c.angle), c.sine) << c.angle;
    EXPECT_EQ(qcos(0), 32767);
    EXPECT_EQ(qcos(0x4000), 0);
    EXPECT_EQ(qcos(-0x8000), -32767);
    const struct {
        int32_t y, x;
        int16_t angle;
    } atans[] = {{0, 100, 0}, {100, 0, 0x4000}, {-100, 0, -0x4000}, {0, 0, 0}, {100, 100, 0x2000}, {-100, 100, -0x2000}};
    for (const auto& c : atans) EXPECT_EQ(qatan2l(c.y, c.x), c.angle) << c.y << "," << c.x;
    // Extreme inputs stay in range instead of overflowing.
    EXPECT_EQ(qatan2l(INT32_MIN, 0), -0x4000);
    EXPECT_EQ(qatan2l(0, INT32_MIN), static_cast<int16_t>(-0x8000));
    for (int32_t a = -0x8000; a < 0x8000; a += 0x101) {
        const double exact = 32767.0 * std::sin(a * M_PI / 32768.0);
        EXPECT_NEAR(qsin(static_cast<int16_t>(a)), exact, 4.0) << a;  // linear interpolation of the table
    }
}

TEST(HostFixedPoint, FuzzyMembershipsAndClips) {
    using F3 = float (*)(float, float, float);
    auto clip = symbol<F3>("wFfuzzifyAndClip");
    auto clipDown = symbol<F3>("wFfuzzifyAndClipDecreasing");
    auto fuzzify = symbol<F3>("wFfuzzify");
    auto fclip = symbol<F3>("fclip");
    auto repulsion = symbol<float (*)(float, float)>("wFtoRepulsion");
    ASSERT_TRUE(clip && clipDown && fuzzify && fclip && repulsion);
    const struct {
        F3 f;
        float x, lo, hi, expected;
    } cases[] = {
        {clip, 9300, 9300, 13000, 0},      {clip, 13000, 9300, 13000, 1},   {clip, 11150, 9300, 13000, 0.5f},
        {clipDown, 9300, 9300, 13000, 1},  {clipDown, 13000, 9300, 13000, 0}, {fuzzify, 14850, 9300, 13000, 1.5f},
        {fclip, -5, 0, 10, 0},             {fclip, 15, 0, 10, 10},           {fclip, 4, 0, 10, 4},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.f(c.x, c.lo, c.hi), c.expected) << c.x;
    EXPECT_FLOAT_EQ(repulsion(0.5f, 3.0f), 2.0f);
}

TEST(HostFixedPoint, AnglesAndRunningStatistics) {
    using F2 = float (*)(float, float);
    auto diff = symbol<F2>("alg_CalculateAngleDiff");
    auto perpendicular = symbol<F2>("alg_AreOrientationsPerpendicular");
    auto average = symbol<float (*)(int32_t, float, float)>("alg_AverageAngles0_180");
    auto mean = symbol<float (*)(float, float, float)>("recursive_mean");
    auto var = symbol<float (*)(float, float, float, float, float)>("recursive_var");
    ASSERT_TRUE(diff && perpendicular && average && mean && var);
    EXPECT_NEAR(diff(0.1f, 2 * M_PI - 0.1), 0.2, 1e-5);
    EXPECT_NEAR(perpendicular(0, M_PI / 2), 1.0, 1e-6);
    EXPECT_NEAR(average(0, 0.2f, 0.4f), 0.3, 1e-6);
    EXPECT_NEAR(average(0, 0.2f, 1.4f), 0.2, 1e-6) << "not averaged beyond 45 degrees";
    EXPECT_NEAR(average(1, 0.1f, 3.0f), std::fmod((0.2 + (6.0 - 2 * M_PI)) / 4 + M_PI, M_PI), 1e-5) << "averaged as doubled angles";
    EXPECT_NEAR(average(0, -3.0f, 3.0f), M_PI, 1e-5) << "across the wrap";
    // Running mean and variance of 2, 4, 9 equal the batch values.
    float m = 0, v = 0;
    const float xs[] = {2, 4, 9};
    for (int n = 1; n <= 3; ++n) {
        const float next = mean(static_cast<float>(n), m, xs[n - 1]);
        v = var(static_cast<float>(n), v, m, next, xs[n - 1]);
        m = next;
    }
    EXPECT_NEAR(m, 5.0, 1e-5);
    EXPECT_NEAR(v, 26.0 / 3.0, 1e-4);
}

}  // namespace
}  // namespace kalmera::testing
