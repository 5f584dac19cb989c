// The light classifier's bounds and forearm rule, the meta classifier's
// stylus boost, cluster order and summary line, and the cluster defaults.
#include "KalmeraUnitFixture.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Classifier : KalmeraUnitFixture {
    void SetUp() override {
        KalmeraUnitFixture::SetUp();
        std::memset(&frame, 0, sizeof frame);
    }

    // A path in range at slot `id`, listed at frame index `i`.
    KMPathSlot& path(int i, int id, float major, float minor, float x = 90000, float y = 120000) {
        KMPathSlot& s = filter->paths.slots[id];
        s.index = static_cast<int8_t>(id);
        s.frameCount = 30;
        s.stage = 4;
        s.x = x;
        s.y = y;
        s.smoothed = s.sustained = KMEllipse{1.5707964f, major, minor, major / minor};
        s.strength = 100;
        s.density = s.sustainedDensity = 190;
        s.geoF1 = std::sqrt(major * minor);
        s.largestSideDist = s.largestTopBottomDist = 30000;
        frame.pathIds[i] = static_cast<int8_t>(id);
        frame.x[i] = x;
        frame.y[i] = y;
        frame.axisProduct[i] = major * minor;
        frame.geoRadius[i] = std::sqrt(major * minor);
        frame.inRange[i] = i;
        frame.numActive = frame.numInRange = i + 1;
        return s;
    }

    KMClassificationFrame frame;
};

TEST_F(Classifier, LightLogProbabilityStaysWithinItsBounds) {
    const float upper = std::log(1.00001f / 1.00002f);
    const float lower = std::log(0.00001f / 1.00002f);
    KMPathSlot& finger = path(0, 1, 4000, 3800);
    const float fingerScore = alg_CalculatePathProbability(&finger, &frame, 0, &filter->paths);
    EXPECT_GT(fingerScore, -0.05f) << "a small, round, still contact is a finger";
    EXPECT_LE(fingerScore, upper);
    KMPathSlot& palm = path(0, 1, 60000, 45000);
    palm.sustainedDensity = palm.density = 700;
    const float palmScore = alg_CalculatePathProbability(&palm, &frame, 0, &filter->paths);
    EXPECT_NEAR(palmScore, lower, 1e-4);
}

TEST_F(Classifier, ForearmNeedsStylusAlignmentAndTheEdge) {
    KMPathSlot& s = path(0, 1, 4000, 3800);
    const float inside = alg_CalculatePathProbability(&s, &frame, 0, &filter->paths);
    s.largestSideDist = -3000 / 2.21f - 3000;  // well beyond the side edge
    const float beyond = alg_CalculatePathProbability(&s, &frame, 0, &filter->paths);
    frame.cosineMean[0] = 0.001f;
    const float forearm = alg_CalculatePathProbability(&s, &frame, 0, &filter->paths);
    // isForearm adds 2.5988848 plus the cosine term to z; the others stay.
    const auto z = [](float lp) { return std::log(1.0f / (std::exp(lp) * 1.00002f - 0.00001f) - 1.0f); };
    EXPECT_NEAR(z(forearm) - z(beyond), 2.5988848f + 5.126861f * 0.001f, 1e-2);
    EXPECT_LT(beyond, inside);
}

TEST_F(Classifier, OnePathStylusBoostTriplesFingersOnly) {
    path(0, 1, 5000, 4300);
    float p[3];
    filter->paths.history.touchSeenK417 = 0.0f;
    alg_CalculateMetaClassifierProbabilities(p, &filter->paths, &frame);
    const float boosted = p[0];
    EXPECT_NEAR(p[1] + boosted / 3.0f, 1.0f, 1e-5);
    filter->paths.history.touchSeenK417 = 1.0f;
    alg_CalculateMetaClassifierProbabilities(p, &filter->paths, &frame);
    EXPECT_NEAR(p[0] + p[1], 1.0f, 1e-5) << "no boost with the stylus seen";
    EXPECT_EQ(p[2], 0.0f);
    frame.numInRange = 0;
    alg_CalculateMetaClassifierProbabilities(p, &filter->paths, &frame);
    EXPECT_EQ(p[0] + p[1] + p[2], 0.0f);
}

TEST_F(Classifier, ClusterOrderSwapsOnlyOnAStrictlySmallerKey) {
    frame.clust0LogGeo = 1.0f;
    frame.clust1LogGeo = 2.0f;
    frame.clustsD01 = 10.0f;
    frame.clustsD10 = 20.0f;
    float x[kKMMetaFeatures3];
    for (float second : {-1.0f, -1.5f}) {
        frame.clusters[0].probMean = -1.0f;
        frame.clusters[1].probMean = second;
        kmMetaFeatures2(&filter->paths, &frame, x);
        const bool swapped = second < -1.0f;
        EXPECT_EQ(x[19], swapped ? 2.0f : 1.0f) << second;
        EXPECT_EQ(x[15], swapped ? 20.0f : 10.0f) << second;
    }
}

TEST_F(Classifier, ThreeOrMoreLimitsTheSmallestClusterDistance) {
    frame.clustsDistMin = 900000.0f;
    float x[kKMMetaFeatures3];
    EXPECT_EQ(kmMetaFeatures3(&filter->paths, &frame, x), kKMMetaFeatures3);
    EXPECT_EQ(x[28], 200000.0f);
    EXPECT_EQ(kmMetaFeatures2(&filter->paths, &frame, x), kKMMetaFeatures2);
    EXPECT_EQ(x[14], 900000.0f);
}

TEST_F(Classifier, SingleMemberClusterGetsDefaults) {
    path(0, 1, 5000, 4300, 40000, 40000).clusterBit = 0;
    path(1, 2, 5000, 4300, 60000, 42000).clusterBit = 0;
    path(2, 3, 30000, 20000, 150000, 220000).clusterBit = 1;
    alg_getClusterLevelFeatures(&filter->paths, &frame);
    const KMClusterRecord& lone = frame.clusters[1];
    EXPECT_EQ(lone.count, 1);
    EXPECT_EQ(lone.geoMaxSubMin, 1.0f);
    EXPECT_EQ(lone.kurtosis, 2.0f);
    EXPECT_EQ(lone.metaDensity, 1.0f);
    EXPECT_EQ(lone.metaEccentricity, 10.0f);
    EXPECT_EQ(lone.perpendScore, 1.0f);
    EXPECT_EQ(lone.perpendStd, 0.0f);
    EXPECT_EQ(lone.meta.major, 30000.0f) << "its own ellipse";
    EXPECT_EQ(frame.clusters[0].count, 2);
    EXPECT_EQ(frame.clusters[0].kurtosis, 2.0f);
    EXPECT_GT(frame.clustsDist, 100000.0f);
}

TEST(Summary, LineFollowsTheFinalProbabilities) {
    const struct {
        float p[3];
        const char* prefix;
    } cases[] = {
        {{0.2f, 0.3f, 0.35f}, "######## PF-->"},
        {{0.1f, 0.5f, 0.2f}, "$$$$$$$$ PF-->"},
        {{0.6f, 0.3f, 0.05f}, ">>>>>>>> F -->"},
        {{0.2f, 0.7f, 0.05f}, "Log prob"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(kmSummaryFormat(c.p)).rfind(c.prefix, 0), 0u) << c.prefix;
    float p[3] = {2, 3, 5};
    normalizeMultiClassifierProbabilities(p);
    EXPECT_FLOAT_EQ(p[2], 0.5f);
}

}  // namespace
