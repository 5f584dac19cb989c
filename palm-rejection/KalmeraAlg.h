// Declarations of every exported function of the library (the C surface
// a host may call) and the internal helpers shared between its files.
#pragma once

#include "KalmeraTypes.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// std::fmax and std::fmin with the very results libm gives (the first value
// when it is greater [smaller], else the second: equal values, signed zeros
// included, give the second), inline for ordered values; a NaN goes to libm.
inline float kmMax(float x, float y) { return x > y ? x : x <= y ? y : std::fmax(x, y); }
inline double kmMax(double x, double y) { return x > y ? x : x <= y ? y : std::fmax(x, y); }
inline float kmMin(float x, float y) { return x < y ? x : x >= y ? y : std::fmin(x, y); }
inline double kmMin(double x, double y) { return x < y ? x : x >= y ? y : std::fmin(x, y); }
// Mixed or integer arguments are taken as double, as std::fmax and std::fmin take them.
template <class A, class B>
    requires(std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && !std::is_same_v<A, B>)
double kmMax(A x, B y) { return kmMax(double(x), double(y)); }
template <class A, class B>
    requires(std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && !std::is_same_v<A, B>)
double kmMin(A x, B y) { return kmMin(double(x), double(y)); }

#define KM_EXPORT_DATA extern "C" __attribute__((visibility("default")))

// Clustering.cpp
KM_EXPORT void alg_getEllipseCovariance(float orientation, float major, float minor, double cov[2][2]);
KM_EXPORT void alg_updateCovObj2Sum(KMCovObject2* o, float x, float y, const double cov[2][2]);
KM_EXPORT double alg_updateCovObj2LogDet(KMCovObject2* o);
KM_EXPORT void alg_gmmCovObject2Add(KMCovObject2* dst, const KMCovObject2* src);
KM_EXPORT void alg_gmmCovObject2Sub(KMCovObject2* dst, const KMCovObject2* src);
KM_EXPORT void alg_updateCovObjSum(KMCovObject* o, float v, float floor);
KM_EXPORT double alg_updateCovObjLogDet(KMCovObject* o);
KM_EXPORT void alg_gmmCovObjectAdd(KMCovObject* dst, const KMCovObject* src);
KM_EXPORT void alg_gmmCovObjectSub(KMCovObject* dst, const KMCovObject* src);
KM_EXPORT double alg_updateClusterCovColLogDet(KMPathCollection* c, int32_t k);
KM_EXPORT double alg_getClusteringScore(KMPathCollection* c);
KM_EXPORT void alg_PopulateAllPathGMMCovarianceObjects(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT void alg_CalculateMetaEllipseFeatures(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p);
KM_EXPORT void alg_PopulateClusteringFeatures(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT void alg_GMMPathInitialization(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p);
KM_EXPORT void alg_GMMClusterCovInitialization(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT double alg_SwapandScore(KMPathCollection* c, KMClassificationFrame* f, int32_t j);
KM_EXPORT double alg_GMMGreedySwap(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT void alg_GaussianMixtureModelClustering(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p);
KM_EXPORT void alg_CalcMetaDists(const KMFullEllipse* a, const KMFullEllipse* b, KMClassificationFrame* f);
KM_EXPORT float alg_increaseDistForEdgeTap(const KMPathSlot* a, const KMPathSlot* b, float dist, float touchSeen);
KM_EXPORT void alg_getClusterLevelFeatures(KMPathCollection* c, KMClassificationFrame* f);

// ContactEllipse.cpp
KM_EXPORT float alg_ComputeContactEccentricity(KMEllipse* e, float floor);
KM_EXPORT int32_t alg_ComputeContactDensity(float total, float major, float minor, float offset);
KM_EXPORT int32_t alg_ComputeContactDensityFromRadii(float total, float r1, float r2, float floor, float offset);
KM_EXPORT float CovarianceToEllipseAxes(const double cov[2][2], KMEllipse* result, float scale, float floor);
KM_EXPORT void alg_CalculateEllipseFoci(float cx, float cy, float orientation, float major, float minor, float foci[4]);
KM_EXPORT void alg_CalculateEllipseQuads(float cx, float cy, float orientation, float major, float minor, float quads[8]);
KM_EXPORT float getFocusRadius(float major, float minor);
KM_EXPORT void alg_setFullEllipse(KMFullEllipse* r, const KMEllipse* e, float cx, float cy, const float foci[4], const float radii[2]);
KM_EXPORT int32_t alg_SmoothEllipseAxes(const KMEllipse* next, KMEllipse* smoothed, int32_t takeNew, int32_t mode, float blend);
KM_EXPORT void alg_SustainPeakEllipseAxes(const KMSurfaceGeometry* g, const KMEllipse* smoothed, KMEllipse* sustained, int16_t density, int16_t* peakDensity, int32_t decay, int32_t reset, float x, float y, float blend);

// FixedPointMath.cpp
KM_EXPORT_DATA const int16_t gSineTable[65];
KM_EXPORT uint16_t lsqrt(uint32_t x);
KM_EXPORT uint32_t rndllsqrt(uint64_t x);
KM_EXPORT int16_t qsin(int16_t angle);
KM_EXPORT int16_t qcos(int16_t angle);
KM_EXPORT int16_t qatan2l(int32_t y, int32_t x);
KM_EXPORT float alg_AverageAngles0_180(int32_t flag, float a, float b);
KM_EXPORT float alg_AreOrientationsPerpendicular(float a, float b);
KM_EXPORT float alg_AreOrientationsParallel(float a, float b);
KM_EXPORT float alg_CalculateAngleDiff(float a, float b);
KM_EXPORT int32_t alg_UpdateAngleMemory(KMAngleMemory* memory, float x);
KM_EXPORT float wFfuzzify(float x, float lo, float hi);
KM_EXPORT float wFfuzzifyDecreasing(float x, float lo, float hi);
KM_EXPORT float wFfuzzifyAndClip(float x, float lo, float hi);
KM_EXPORT float wFfuzzifyAndClipDecreasing(float x, float lo, float hi);
KM_EXPORT float wFtoRepulsion(float w, float r);
KM_EXPORT float fclip(float x, float lo, float hi);
KM_EXPORT float safe_lldivide(int64_t a, int64_t b);
KM_EXPORT float get_mean(const float* values, int32_t n);
KM_EXPORT float get_var(const float* values, int32_t n, float mean);
KM_EXPORT float recursive_mean(float n, float mean, float x);
KM_EXPORT float recursive_var(float n, float variance, float oldMean, float newMean, float x);

// KMBinaryFilter.cpp
KM_EXPORT_DATA const double KalmeraVersionNumber;
KM_EXPORT_DATA const char KalmeraVersionString[];
KM_EXPORT_DATA uint8_t gKalmeraCookieByte;
KM_EXPORT int KMBinaryFilterInit(KMBinaryFilter* f, const int32_t* config, int32_t* out);
KM_EXPORT int KMBinaryFilterProcessFrame(KMBinaryFilter* f, uint8_t** framePointer, uint32_t* lengthPointer);
KM_EXPORT int KMBinaryFilterFree(KMBinaryFilter* f);
KM_EXPORT KMBinaryFilter* DGCreateBinaryFilter(void);

// KalmeraLog.cpp
KM_EXPORT const void* KMLoggingGeneral(void);
KM_EXPORT const void* KMLoggingLightClassifier(void);
KM_EXPORT const void* KMLoggingMetaClassifier(void);
KM_EXPORT const void* KMLoggingClustering(void);
KM_EXPORT const void* KMLoggingSummary(void);
KM_EXPORT const void* KMLoggingFwCompare(void);

// LightClassifier.cpp
KM_EXPORT void alg_getdist2weightparams(float d1, float p1, float d2, float p2, float* slope, float* intercept);
KM_EXPORT float alg_dist2weight(float slope, float intercept, float distance);
KM_EXPORT void get_k417Poses2Cos(KMClassificationFrame* f, float slope, float intercept, float* runningSum);
KM_EXPORT void alg_UpdatePathHistory(KMPathSlot* s, KMClassificationFrame* f, int32_t i, int32_t msSinceStylus);
KM_EXPORT void alg_updateTouchHistoryFeatures(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT void alg_resetTouchHistoryFeatures(KMPathCollection* c, KMClassificationFrame* f, int32_t ms);
KM_EXPORT void alg_PopulateClassificationFrameFeatures(KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT float alg_CalculatePathProbability(const KMPathSlot* s, const KMClassificationFrame* f, int32_t i, const KMPathCollection* c);
KM_EXPORT void alg_UpdateKalmeraFeatures(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p, int32_t anyOlder);

// MetaClassifier.cpp
KM_EXPORT void normalizeMultiClassifierProbabilities(float p[3]);
KM_EXPORT void alg_CalculateMetaClassifierProbabilities(float p[3], const KMPathCollection* c, const KMClassificationFrame* f);

// PathIdentification.cpp
KM_EXPORT uint32_t alg_ImageRectCoveringEllipse(const KMSurfaceGeometry* g, float cx, float cy, float orientation, float a, float b);
KM_EXPORT uint32_t alg_ExtractRectForClusterMetaEllipse(const KMClusterRecord* r, const KMSurfaceGeometry* g);
KM_EXPORT int32_t doOverlap(uint32_t a, uint32_t b);
KM_EXPORT int32_t alg_PathHasThumbEccentricity(const KMPathSlot* s, const KMPathDistinguishingLevels* l);
KM_EXPORT void alg_InitializePassiveStylusFeatures(KMPassiveStylusRecord* r);
KM_EXPORT void alg_updatePassiveStylusMaxes(KMPassiveStylusRecord* r, int32_t id, float score);
KM_EXPORT float alg_calcEllipseDistance(const KMPathSlot* path, const KMPathSlot* other, float* ratio);
KM_EXPORT void alg_findNearestPath(const KMPathCollection* c, const KMClassificationFrame* f, int32_t id, KMPassiveStylusRecord* r);
KM_EXPORT int32_t alg_isPathPassiveStylusCandidate(const KMPathSlot* s);
KM_EXPORT int32_t alg_isPassiveStylus(const KMPathSlot* s);
KM_EXPORT void alg_IdentifyPassiveStylus(const KMPathCollection* c, KMClassificationFrame* f);
KM_EXPORT void alg_ClassifyPalmsWithStylus(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t, int32_t useMeta, KMClassificationFrame* f, const uint32_t previousRects[2]);
KM_EXPORT int32_t alg_IdentifyPathsPiecemeal(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t, int32_t useMeta);
KM_EXPORT void alg_UpdateTouchHoverDetectionFlags(KMPathCollection* c);
KM_EXPORT int32_t alg_InterpretPathsPiecemeal(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t);
KM_EXPORT int32_t alg_isBreakingPalm(const KMPathSlot* s);
KM_EXPORT int32_t alg_IsSmallContact(const KMPathSlot* s);
KM_EXPORT int32_t alg_PathDefinitelyHasPalmSize(const KMPathSlot* s, const KMPathDistinguishingLevels* l);
KM_EXPORT int32_t alg_IsPathStuckOnSpot(const KMPathSlot* s, float radius);
KM_EXPORT int32_t alg_IsPathNearBottomEdge(const KMSurfaceGeometry* g, const KMPathSlot* s, float d);
KM_EXPORT int32_t alg_IsPathNearTopEdge(const KMSurfaceGeometry* g, const KMPathSlot* s, float d);
KM_EXPORT int32_t alg_FindNearestNeighborPathBasic(KMPathCollection* c, KMPathSlot* s, int32_t identityBelow);
KM_EXPORT int32_t alg_CountNonFingerPaths(const KMPathCollection* c);

// PathTracking.cpp
KM_EXPORT void alg_InitTimeState(KMTimeState* t, int32_t rate);
KM_EXPORT void alg_UpdateTimeState(KMTimeState* t, uint8_t sequence, uint32_t timeMs);
KM_EXPORT void alg_InitPathCollection(KMPathCollection* c);
KM_EXPORT void alg_UpdateCartesianSpeed(KMPathSlot* s);
KM_EXPORT void alg_ConcludePathTrajectory(KMPathSlot* s, int32_t interval);
KM_EXPORT float alg_GetPathMotionRange(const KMPathSlot* s);
KM_EXPORT void alg_ClearPathsInStagesBitmaps(KMPathCollection* c);
KM_EXPORT void alg_ConcludePathStageTransitions(KMPathCollection* c, KMPathSlot* s, const KMTimeState* t, int32_t index);
KM_EXPORT void alg_UpdatePathCollectionAndExtrema(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t);
KM_EXPORT void alg_ReconstructPathTrajectories(const uint8_t* contacts, int32_t count, uint32_t flags, KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t);
KM_EXPORT void alg_LoadPathsFromLumbrelHost(const uint8_t* payload, KMStylusBlock* b);

// SurfaceGeometry.cpp
KM_EXPORT void alg_InitVaporelPlatformSpecifics(KMSurfaceGeometry* g);
KM_EXPORT void alg_InitRowColXYConvert(KMSurfaceGeometry* g);
KM_EXPORT void alg_InitPathTrackingParams(KMPathTrackingParams* p, int32_t family);
KM_EXPORT void alg_InitPathDistinguishingLevels(KMPathDistinguishingLevels* p, int32_t family);
KM_EXPORT void alg_InitEdgeStraddleParams(KMEdgeStraddleParams* p, int32_t family);
KM_EXPORT void alg_DeriveKalmeraParams(KMPalmRejectionParams* p);
KM_EXPORT void alg_DeriveSurfaceAlgParams(KMSurfaceGeometry* g);
KM_EXPORT float Ypos2Erow_float(const KMSurfaceGeometry* g, float y);
KM_EXPORT float Xpos2Ecol_float(const KMSurfaceGeometry* g, float x);
KM_EXPORT int32_t Ypos2Brow(const KMSurfaceGeometry* g, float y);
KM_EXPORT int32_t Xpos2Bcol(const KMSurfaceGeometry* g, float x);
KM_EXPORT float alg_ComputeMinDistToSideElectrodes(const KMSurfaceGeometry* g, int32_t scale, float x);
KM_EXPORT float alg_ComputeMinDistToTopBottomElectrodes(const KMSurfaceGeometry* g, int32_t scale, float y);
KM_EXPORT float alg_ComputeMinDistToEdges(const KMSurfaceGeometry* g, int32_t flags, float x, float y);
KM_EXPORT int32_t alg_FindSwipeEdgeType(const KMSurfaceGeometry* g, float x, float y, float vx, float vy);

// Internal helpers.
// alg_getEllipseCovariance from the cosine and sine (float) of the orientation.
inline void kmEllipseCovariance(float cosine, float sine, float major, float minor, double cov[2][2]) {
    const double c = static_cast<double>(cosine) / 2.0;
    const double s = static_cast<double>(sine) / 2.0;
    const double a2 = static_cast<double>(major) * major;
    const double b2 = static_cast<double>(minor) * minor;
    cov[0][0] = a2 * c * c + b2 * s * s;
    cov[0][1] = cov[1][0] = c * s * (a2 - b2);
    cov[1][1] = a2 * s * s + b2 * c * c;
}
// The ellipse covariance of active path i of the frame (its smoothed ellipse).
inline void kmPathEllipseCovariance(const KMClassificationFrame* f, int i, const KMPathSlot* s, double cov[2][2]) {
    if (f->shared.valid && i >= 0 && i < kKMPathSlots) {
        cov[0][0] = f->shared.cov[i][0];
        cov[0][1] = cov[1][0] = f->shared.cov[i][1];
        cov[1][1] = f->shared.cov[i][2];
    } else {
        alg_getEllipseCovariance(s->smoothed.orientation, s->smoothed.major, s->smoothed.minor, cov);
    }
}
// alg_CalculateEllipseFoci from the cosine and sine of the orientation.
void kmEllipseFoci(float cx, float cy, float cosine, float sine, float major, float minor, float foci[4]);
inline uint16_t kmReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t kmReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline float kmReadF32(const uint8_t* p) {
    const uint32_t bits = kmReadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline float kmDistance(float ax, float ay, float bx, float by) { return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }
// The smaller of the largest side and top/bottom edge distances seen so far.
inline float kmSmallerLargestEdge(const KMPathSlot* s) { return kmMin(s->largestSideDist, s->largestTopBottomDist); }

float kmRowPitch(const KMSurfaceGeometry* g);
float kmColumnPitch(const KMSurfaceGeometry* g);
bool kmHasGeometry(const KMSurfaceGeometry* g);

