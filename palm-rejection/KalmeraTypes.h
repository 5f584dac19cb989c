// The state records of the palm-rejection library: one KMBinaryFilter block
// holds everything (path slots, geometry, parameter tables, time state), so a
// frame never allocates. Internal to the library; hosts see only the first
// three words of the block (see Kalmera.h).
#pragma once

#include <cstddef>
#include <cstdint>

#define KM_EXPORT extern "C" __attribute__((visibility("default")))

inline constexpr int kKMPathSlots = 20;
inline constexpr int kKMElectrodes = 66;
inline constexpr int kKMMetaFeatures2 = 22;
inline constexpr int kKMMetaFeatures3 = 36;

struct KMBinaryFilter;
typedef int (*KMBinaryFilterInitFn)(KMBinaryFilter*, const int32_t*, int32_t*);
typedef int (*KMBinaryFilterProcessFrameFn)(KMBinaryFilter*, uint8_t**, uint32_t*);
typedef int (*KMBinaryFilterFreeFn)(KMBinaryFilter*);

struct KMTimeState {
    int32_t previousSequence;
    int32_t sequence;
    int32_t sequenceDifference;
    int32_t timeMs;
    int32_t previousTimeMs;
    int32_t frameInterval;    // twelfths of a millisecond
    int32_t nominalInterval;  // 12000 / frame rate
};

struct KMEllipse {
    float orientation;
    float major;
    float minor;
    float eccentricity;
};

struct KMAngleMemory {
    float angle[2];
    float spread;
};

struct KMFullEllipse {
    float cx, cy;
    float f1x, f1y, f2x, f2y;
    float orientation, major, minor, eccentricity;
    float focusRadius[2];
    double cov[2][2];
};

// Sums over the samples of one cluster: second moments, first moments, count.
struct KMCovObject2 {
    double s[2][2];
    double m[2];
    double n;
    double logDet;
};

// One feature column: sum, sum of squares, variance floor, count.
struct KMCovObject {
    double sum;
    double sumsq;
    double floor;
    double n;
    double logDet;
};

struct KMPathSlot {
    float x, y;
    int16_t strength, density;
    int16_t spare;
    float vx, vy;
    float strengthRate;
    float speed, direction;
    float prevX, prevY;
    float prevSpeed;
    int16_t peakDensity;
    int8_t index;
    uint8_t presence;
    uint8_t identity;  // host identities reach 255, so unsigned
    int32_t absentFrames;
    int32_t frameCount;
    KMEllipse smoothed;
    uint8_t takeNew;
    int32_t touchStartTime, touchConfirmTime, releaseTime, liftTime;
    uint8_t stage;
    KMEllipse sustained;
    int16_t sustainedDensity, peakStrength;
    float startX, startY, confirmX, confirmY;
    float boxMaxX, boxMaxY, boxMinX, boxMinY;
    float largeAccumulator;
    // clustering
    KMCovObject2 cov;
    double pathCov[2][2];
    KMCovObject column;
    // light-classifier history
    float geoF1;
    float firstStrength, zareaNumerator;
    float largestSideDist, largestTopBottomDist;
    float cosineSum;
    int32_t cosineCount;
    float k417Presence;
    float inRangeCount;
    float smoothVx, smoothVy;
    float meanLogProbability;
    uint8_t lastIdentity;
    float edgeSide, edgeTopBottom;
    uint8_t clusterBit;
    int16_t prevStrength, prevDensity;
    uint8_t identityBefore;  // after the merge, before classification
    int8_t nearestId;
    float nearestDistance;
};

struct KMStylusBlock {
    float x, y;
    float azimuth, tilt;
    int32_t timeMs;
    float scratch[3];
};

struct KMTouchHistory {
    float geoAr;
    float geoMean;
    float geoMeanSquare;
    float meanMinor;
    float counter;
    float touchSeenK417;
    int8_t pairA, pairB;
    int32_t twoPathCounter;
    float currentDistance, previousDistance, olderDistance;
    float storedCosineSum;
};

struct KMPathCollection {
    KMPathSlot slots[kKMPathSlots];
    uint16_t summaryMask;
    KMStylusBlock stylus;
    // clustering and classification state
    KMCovObject2 clusterCov[2];
    KMCovObject clusterColumn[2];
    int32_t clusterCount[2];
    double clusterTotal[2];
    double score;
    int32_t lastClassifiedSequence;
    KMTouchHistory history;
    int32_t fingerCount, otherFingerCount;
    uint32_t clusterRects[2];
    uint8_t stylusPresent;
    // tracking
    int32_t touchingCount, previousTouchingCount;
    float strengthSum, previousStrengthSum;
    int32_t stage34Count, previousStage34Count;
    int32_t changedCount, confirmedCount, secondFrameCount;
    int32_t lastDecayTime;
    uint8_t decayThisFrame;
    uint32_t startedBits, confirmedBits, newPeakBits, releasedBits, liftedBits;
};

struct KMPathTrackingParams {
    int16_t confirmStrength;  // 23
    int16_t densityHigh;      // 204
    int16_t densityLow;       // 66
    float peakBlend;          // 0.4
    float eccentricityFloor;  // 4000
    int16_t decayIntervalMs;  // 15
    float tuning[8];
};

struct KMPathDistinguishingLevels {
    float thumbMinorLow, thumbMinorHigh;  // 9300, 13000
    float thumbEccLow, thumbEccHigh;      // 1.33, 1.88
    float palmMinor;                      // 13000
    int16_t palmStrength;                 // 1024
    float further[8];
};

struct KMEdgeStraddleParams {
    float sustainEdgeDistance;  // 2000
    float further[6];
};

struct KMPalmRejectionParams {
    int32_t historyFrames;  // 20
    float velocitySmoothing;  // 0.05
    float clusterD1, clusterP1, clusterD2, clusterP2;
    float stylusD1, stylusP1, stylusD2, stylusP2;
    int32_t stylusRecentMs;  // 120
    int32_t cosineWindowMs;  // 800
    int32_t keepLimits;
};

struct KMSurfaceGeometry {
    int32_t rows, columns;
    int32_t family;
    float xExtent, yExtent;
    float rowPitch, rowPitchScale;
    float columnPitch, columnPitchScale;
    float sideEdgeFactor, topBottomEdgeFactor;
    int32_t rowOffset, columnOffset;
    float columnPositions[kKMElectrodes];
    float rowPositions[kKMElectrodes];
    float xMargin[2], yMargin[2];
    float xLimits[2];  // highest, lowest
    float yLimits[2];
    float highestColumn, lowestColumn, highestRow, lowestRow;
    KMPathTrackingParams tracking;
    KMPathDistinguishingLevels levels;
    KMEdgeStraddleParams straddle;
    KMPalmRejectionParams palm;
};

struct KMClusterRecord {
    KMFullEllipse meta;
    float probMean, probStd;
    float metaDensity, metaEccentricity;
    float geoMaxSubMin;
    float perpendScore, perpendStd;
    float kurtosis;
    uint8_t flagged, palm;
    int32_t count;
};

struct KMPassiveStylusRecord {
    int32_t candidateId[2];
    float candidateScore[2];
    int32_t nearestId;
    float nearestDistance;
    float nearestRatio;
    int32_t stylusId[2];
};

struct KMClassificationFrame {
    int32_t numActive;
    int8_t pathIds[kKMPathSlots];
    float x[kKMPathSlots], y[kKMPathSlots];
    float axisProduct[kKMPathSlots];
    float geoRadius[kKMPathSlots];
    float speed[kKMPathSlots];
    float cosine[kKMPathSlots];
    float weightedCosine[kKMPathSlots];
    float cosineMean[kKMPathSlots];
    float lightLogProbability[kKMPathSlots];
    float stylusX, stylusY, stylusAngle;
    uint8_t stylusTilted;
    int32_t framesSinceClassification;
    int32_t msSinceStylus;
    uint8_t stylusRecent;
    int32_t numInRange;
    int32_t inRange[kKMPathSlots];  // indexes into the frame path list
    float cosineSum;
    // frame features
    float geoVar, geoStd, geoRatioAll;
    float spZdenMean, spZdenStd, speedStd;
    float dist2EdgeMean, dist2EdgeStd;
    float frameMinorRatio, geoRatio;
    // all-path meta ellipse
    KMFullEllipse allMeta;
    float focusValue[kKMPathSlots];  // by in-range index
    float focusVariance;
    float speedVariance;
    // cluster distances
    float clustsDistMin, clustsD01, clustsD10, clustsDist, clustsDistMax;
    float clust0LogGeo, clust1LogGeo, clustsLogGeo;
    float probMean2Path, probStd2Path;
    float edgeTapSum;
    KMClusterRecord clusters[2];
    KMPassiveStylusRecord passive;
    // Values several steps of the frame read, computed once by the frame path
    // list: cosf and sinf of each active path's smoothed orientation and its
    // ellipse covariance (alg_getEllipseCovariance: xx, xy, yy). Outside the
    // frame's record (kKMFrameRecordSize): not cleared with it, read only
    // when valid.
    struct {
        uint8_t valid;
        float cos[kKMPathSlots], sin[kKMPathSlots];
        double cov[kKMPathSlots][3];
    } shared;
};

// The classification frame's record: everything before its shared values.
inline constexpr size_t kKMFrameRecordSize = offsetof(KMClassificationFrame, shared);

struct KMBinaryFilter {
    KMBinaryFilterInitFn init;
    KMBinaryFilterProcessFrameFn processFrame;
    KMBinaryFilterFreeFn free;
    KMPathCollection paths;
    KMSurfaceGeometry geometry;
    KMTimeState time;
};

// Trained meta-classifier tables (MetaClassifierWeights.cpp, written by
// palm-rejection/training).
extern const float kKMMeta2Weights[3][kKMMetaFeatures2];
extern const float kKMMeta3Weights[3][kKMMetaFeatures3];

// The feature vectors of the two- and three-or-more-path models, in table order;
// shared by the classifier and the training program. Return the feature count.
int kmMetaFeatures2(const KMPathCollection* c, const KMClassificationFrame* f, float* out);
int kmMetaFeatures3(const KMPathCollection* c, const KMClassificationFrame* f, float* out);

// The summary line's text for the final probabilities (only the text changes).
const char* kmSummaryFormat(const float p[3]);

// Host floats before use: NaN gives 0, anything else saturates (into the
// 16-bit range, or within +-1e9 for positions, axes and velocities).
int16_t kmSaturate16(float v);
float kmFinite(float v);

// Called after the cluster features of every classified frame when set; the
// training program reads the meta-classifier inputs through it. Not exported.
// How many moves the greedy pass estimates at a time: 2 (SSE2), or 0 for the
// widest the processor has (4 with AVX2, the default); returns the width now
// in use. For the tests that hold both widths to the same results. Not exported.
int kmSetGreedyLanes(int lanes);

typedef void (*KMClassificationObserver)(const KMPathCollection*, const KMClassificationFrame*, void* context);
void kmSetClassificationObserver(KMClassificationObserver observer, void* context);
