// Two-cluster split of the paths in range: a two-component Gaussian model
// scored by log-determinants and improved by greedy single-path moves, then
// the cluster-level features and the meta ellipses of both clusters.
#include "KalmeraAlg.h"
#include "KalmeraLog.h"

#include <array>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr float kPi = 3.14159265358979f;

KMPathSlot* inRangeSlot(KMPathCollection* c, const KMClassificationFrame* f, int j) { return &c->slots[f->pathIds[f->inRange[j]]]; }

double safeLog(double v) { return std::log(kmMax(v, 1e-30)); }

// alg_updateCovObj2LogDet and alg_updateCovObjLogDet for the objects of one
// path: with n = 1 every division is by 1.0, which gives its dividend
// exactly, so it is left out; any other count takes the general form.
void pathLogDets(KMCovObject2* o, KMCovObject* col) {
    if (o->n == 1.0) {
        const double mx = o->m[0], my = o->m[1];
        const double cxx = o->s[0][0] - mx * mx, cxy = o->s[0][1] - mx * my;
        const double cyx = o->s[1][0] - my * mx, cyy = o->s[1][1] - my * my;
        o->logDet = safeLog(cxx * cyy - cxy * cyx);
    } else {
        alg_updateCovObj2LogDet(o);
    }
    if (col->n == 1.0) {
        const double mean = col->sum;
        col->logDet = safeLog(kmMax(col->sumsq - mean * mean, col->floor));
    } else {
        alg_updateCovObjLogDet(col);
    }
}


// The full ellipse of active path i of the frame.
void fullEllipseOf(const KMClassificationFrame* f, int i, const KMPathSlot* s, KMFullEllipse* r) {
    float foci[4];
    if (f->shared.valid && i >= 0 && i < kKMPathSlots)
        kmEllipseFoci(s->x, s->y, f->shared.cos[i], f->shared.sin[i], s->smoothed.major, s->smoothed.minor, foci);
    else
        alg_CalculateEllipseFoci(s->x, s->y, s->smoothed.orientation, s->smoothed.major, s->smoothed.minor, foci);
    const float radius = getFocusRadius(s->smoothed.major, s->smoothed.minor);
    const float radii[2] = {radius, radius};
    alg_setFullEllipse(r, &s->smoothed, s->x, s->y, foci, radii);
    kmPathEllipseCovariance(f, i, s, r->cov);
}

// `on`: the Clustering debug level, asked once for the clustering.
void debugMembers(const KMPathCollection* c, const KMClassificationFrame* f, const char* title, bool on) {
    if (!on) return;
    const vorn::Logger& log = kmLogClustering();
    log.debug(title);
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < f->numInRange; ++j) {
            const KMPathSlot* s = &c->slots[f->pathIds[f->inRange[j]]];
            if (s->clusterBit == k) log.debug("%d ", static_cast<int>(s->index));
        }
        if (k == 0) log.debug(" | ");
    }
    log.debug(")");
}

}  // namespace

KM_EXPORT void alg_getEllipseCovariance(float orientation, float major, float minor, double cov[2][2]) {
    kmEllipseCovariance(std::cos(orientation), std::sin(orientation), major, minor, cov);
}

KM_EXPORT void alg_updateCovObj2Sum(KMCovObject2* o, float x, float y, const double cov[2][2]) {
    o->m[0] = x;
    o->m[1] = y;
    o->s[0][0] = cov[0][0] + static_cast<double>(x) * x;
    o->s[0][1] = cov[0][1] + static_cast<double>(x) * y;
    o->s[1][0] = cov[1][0] + static_cast<double>(y) * x;
    o->s[1][1] = cov[1][1] + static_cast<double>(y) * y;
    o->n = 1.0;
}

KM_EXPORT double alg_updateCovObj2LogDet(KMCovObject2* o) {
    if (o->n <= 0.0) return o->logDet = 0.0;
    const double mx = o->m[0] / o->n, my = o->m[1] / o->n;
    const double cxx = o->s[0][0] / o->n - mx * mx;
    const double cxy = o->s[0][1] / o->n - mx * my;
    const double cyx = o->s[1][0] / o->n - my * mx;
    const double cyy = o->s[1][1] / o->n - my * my;
    return o->logDet = safeLog(cxx * cyy - cxy * cyx);
}

KM_EXPORT void alg_gmmCovObject2Add(KMCovObject2* dst, const KMCovObject2* src) {
    for (int a = 0; a < 2; ++a) {
        dst->m[a] += src->m[a];
        for (int b = 0; b < 2; ++b) dst->s[a][b] += src->s[a][b];
    }
    dst->n += src->n;
}

KM_EXPORT void alg_gmmCovObject2Sub(KMCovObject2* dst, const KMCovObject2* src) {
    for (int a = 0; a < 2; ++a) {
        dst->m[a] -= src->m[a];
        for (int b = 0; b < 2; ++b) dst->s[a][b] -= src->s[a][b];
    }
    dst->n -= src->n;
}

KM_EXPORT void alg_updateCovObjSum(KMCovObject* o, float v, float floor) {
    o->sum = v;
    o->floor = floor;
    o->sumsq = static_cast<double>(floor) + static_cast<double>(v) * v;
    o->n = 1.0;
}

KM_EXPORT double alg_updateCovObjLogDet(KMCovObject* o) {
    if (o->n <= 0.0) return o->logDet = 0.0;
    const double mean = o->sum / o->n;
    return o->logDet = safeLog(kmMax(o->sumsq / o->n - mean * mean, o->floor));
}

KM_EXPORT void alg_gmmCovObjectAdd(KMCovObject* dst, const KMCovObject* src) {
    dst->sum += src->sum;
    dst->sumsq += src->sumsq;
    dst->n += src->n;
    dst->floor = src->floor;
}

KM_EXPORT void alg_gmmCovObjectSub(KMCovObject* dst, const KMCovObject* src) {
    dst->sum -= src->sum;
    dst->sumsq -= src->sumsq;
    dst->n -= src->n;
}

KM_EXPORT double alg_updateClusterCovColLogDet(KMPathCollection* c, int32_t k) {
    if (c->clusterCount[k] <= 0) return c->clusterTotal[k] = 0.0;
    return c->clusterTotal[k] = alg_updateCovObj2LogDet(&c->clusterCov[k]) + alg_updateCovObjLogDet(&c->clusterColumn[k]);
}

namespace {

// Two lanes of doubles (SSE2): each lane rounds exactly as the scalar operation.
using Pair = double __attribute__((vector_size(16)));
using PairMask = long long __attribute__((vector_size(16)));

// alg_updateClusterCovColLogDet for both clusters, each division of the two
// in one instruction (lane k: cluster k, rounding as the scalar division).
void clusterTotals(KMCovObject2 cov[2], KMCovObject column[2], const int32_t count[2], double total[2]) {
    const KMCovObject2 *a = &cov[0], *b = &cov[1];
    const KMCovObject *p = &column[0], *q = &column[1];
    const Pair n = {a->n, b->n}, colN = {p->n, q->n};
    const Pair mx = Pair{a->m[0], b->m[0]} / n, my = Pair{a->m[1], b->m[1]} / n;
    const Pair cxx = Pair{a->s[0][0], b->s[0][0]} / n - mx * mx;
    const Pair cxy = Pair{a->s[0][1], b->s[0][1]} / n - mx * my;
    const Pair cyx = Pair{a->s[1][0], b->s[1][0]} / n - my * mx;
    const Pair cyy = Pair{a->s[1][1], b->s[1][1]} / n - my * my;
    const Pair det = cxx * cyy - cxy * cyx;
    const Pair mean = Pair{p->sum, q->sum} / colN;
    const Pair raw = Pair{p->sumsq, q->sumsq} / colN - mean * mean;
    for (int k = 0; k < 2; ++k) {
        if (count[k] <= 0) {
            total[k] = 0.0;
            continue;
        }
        cov[k].logDet = cov[k].n <= 0.0 ? 0.0 : safeLog(det[k]);
        column[k].logDet = column[k].n <= 0.0 ? 0.0 : safeLog(kmMax(raw[k], column[k].floor));
        total[k] = cov[k].logDet + column[k].logDet;
    }
}

void clusterTotals(KMPathCollection* c) { clusterTotals(c->clusterCov, c->clusterColumn, c->clusterCount, c->clusterTotal); }

}  // namespace

KM_EXPORT double alg_getClusteringScore(KMPathCollection* c) {
    const int p = c->clusterCount[0], q = c->clusterCount[1];
    if (p + q >= 3) c->score = 0.5 / (p + q) * (c->clusterTotal[0] * p + c->clusterTotal[1] * q);
    return c->score;
}

KM_EXPORT void alg_PopulateAllPathGMMCovarianceObjects(KMPathCollection* c, KMClassificationFrame* f) {
    for (int j = 0; j < f->numInRange; ++j) {
        KMPathSlot* s = inRangeSlot(c, f, j);
        const double t = s->smoothed.orientation;
        const double a2 = static_cast<double>(s->smoothed.major) * s->smoothed.major;
        const double b2 = static_cast<double>(s->smoothed.minor) * s->smoothed.minor;
        const double co = std::cos(t) / 2.0, si = std::sin(t) / 2.0;
        s->pathCov[0][0] = 10.0 * (a2 * co * co + b2 * si * si) + 1000000.0;
        s->pathCov[0][1] = s->pathCov[1][0] = 10.0 * co * si * (a2 - b2);
        s->pathCov[1][1] = 10.0 * (a2 * si * si + b2 * co * co) + 1000000.0;
        alg_updateCovObj2Sum(&s->cov, s->x, s->y, s->pathCov);
    }
}

KM_EXPORT void alg_CalculateMetaEllipseFeatures(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p) {
    const int n = f->numInRange;
    if (n <= 0) return;
    float w[kKMPathSlots];
    float sumW = 0.0f;
    for (int j = 0; j < n; ++j) {
        w[j] = 1.0f - std::exp(0.05f * inRangeSlot(c, f, j)->meanLogProbability);
        sumW += w[j];
    }
    if (!(sumW > 1e-12f))
        for (int j = 0; j < n; ++j) w[j] = 1.0f, sumW = static_cast<float>(n);  // all finger-like: plain centroid
    // The weighted centroid; both divisions of a path in one instruction.
    using Floats = float __attribute__((vector_size(16)));
    const Floats divisor = {sumW, sumW, 1.0f, 1.0f};
    Floats centroid = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int j = 0; j < n; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        centroid += Floats{w[j] * s->x, w[j] * s->y, 0.0f, 0.0f} / divisor;
    }
    float cx = centroid[0], cy = centroid[1];
    float largest = 0.0f, smallest = FLT_MAX, nearestD = FLT_MAX, speeds[kKMPathSlots];
    int nearest = 0;
    for (int j = 0; j < n; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        const float d = kmDistance(s->x, s->y, cx, cy);
        largest = kmMax(largest, d);
        smallest = kmMin(smallest, d);
        if (d < nearestD) nearestD = d, nearest = j;
        speeds[j] = f->speed[f->inRange[j]];
        if (c->stylusPresent) alg_updatePassiveStylusMaxes(&f->passive, s->index, d - kmMin(s->sustained.major, 30000.0f));
    }
    f->speedVariance = get_var(speeds, n, get_mean(speeds, n));
    if (largest > 160000.0f || smallest > 50000.0f) {
        float slope, intercept;
        alg_getdist2weightparams(p->clusterD1, p->clusterP1, p->clusterD2, p->clusterP2, &slope, &intercept);
        const KMPathSlot* near = inRangeSlot(c, f, nearest);
        const float mx = (cx + near->x) / 2.0f, my = (cy + near->y) / 2.0f;
        sumW = 0.0f;
        for (int j = 0; j < n; ++j) {
            const KMPathSlot* s = inRangeSlot(c, f, j);
            w[j] = alg_dist2weight(slope, intercept, kmDistance(s->x, s->y, mx, my));
            if (kmMin(s->largestSideDist, s->largestTopBottomDist) < 0.0f) w[j] *= 4.0f;
            sumW += w[j];
        }
        if (!(sumW > 1e-12f)) for (int j = 0; j < n; ++j) w[j] = 1.0f, sumW = static_cast<float>(n);
    }
    cx = cy = 0.0f;
    for (int j = 0; j < n; ++j) {
        w[j] /= sumW;
        cx += w[j] * inRangeSlot(c, f, j)->x;
        cy += w[j] * inRangeSlot(c, f, j)->y;
    }
    double cov[2][2] = {{0, 0}, {0, 0}};
    for (int j = 0; j < n; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        double e[2][2];
        kmPathEllipseCovariance(f, f->inRange[j], s, e);
        cov[0][0] += w[j] * (static_cast<double>(s->x) * s->x + e[0][0]);
        cov[0][1] += w[j] * (static_cast<double>(s->x) * s->y + e[0][1]);
        cov[1][1] += w[j] * (static_cast<double>(s->y) * s->y + e[1][1]);
    }
    cov[0][0] -= static_cast<double>(cx) * cx;
    cov[0][1] -= static_cast<double>(cx) * cy;
    cov[1][1] -= static_cast<double>(cy) * cy;
    cov[1][0] = cov[0][1];
    KMEllipse meta{};
    CovarianceToEllipseAxes(cov, &meta, 1.0f, 6000.0f);
    float foci[4];
    alg_CalculateEllipseFoci(cx, cy, meta.orientation, meta.major, meta.minor, foci);
    const float radius = getFocusRadius(meta.major, meta.minor);
    const float radii[2] = {radius, radius};
    alg_setFullEllipse(&f->allMeta, &meta, cx, cy, foci, radii);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) f->allMeta.cov[a][b] = cov[a][b];

    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int j = 0; j < n; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        f->focusValue[j] = kmDistance(s->x, s->y, foci[0], foci[1]) + kmDistance(s->x, s->y, foci[2], foci[3]);
        lo = kmMin(lo, f->focusValue[j]);
        hi = kmMax(hi, f->focusValue[j]);
    }
    for (int j = 0; j < n; ++j) {
        if (hi > lo) f->focusValue[j] = (f->focusValue[j] - lo) / (hi - lo);
        if (n == 3) f->focusValue[j] = std::sqrt(kmMax(f->focusValue[j], 0.0f));
    }
    f->focusVariance = get_var(f->focusValue, n, get_mean(f->focusValue, n));
}

KM_EXPORT void alg_PopulateClusteringFeatures(KMPathCollection* c, KMClassificationFrame* f) {
    const float floor = f->focusVariance / 2.0f + 0.0001f;
    for (int j = 0; j < f->numInRange; ++j) alg_updateCovObjSum(&inRangeSlot(c, f, j)->column, f->focusValue[j], floor);
}

KM_EXPORT void alg_GMMPathInitialization(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p) {
    alg_PopulateAllPathGMMCovarianceObjects(c, f);
    alg_CalculateMetaEllipseFeatures(c, f, p);
    alg_PopulateClusteringFeatures(c, f);
    const int n = f->numInRange;
    const float threshold = n == 3 ? 0.27f : 0.5f;
    const vorn::Logger& log = kmLogClustering();
    const bool debug = log.isEnabled(vorn::LogLevel::Debug);
    for (int j = 0; j < n; ++j) {
        KMPathSlot* s = inRangeSlot(c, f, j);
        pathLogDets(&s->cov, &s->column);
        s->clusterBit = f->focusValue[j] < threshold ? 0 : 1;
        if (debug) {
            log.debug("Cluster input for path_id: %d\n", static_cast<int>(s->index));
            log.debug("cov matrix dictionary: ");
            log.debug("%f %f %f %f", s->pathCov[0][0], s->pathCov[0][1], s->pathCov[1][0], s->pathCov[1][1]);
            log.debug("Xbars dictionary: \n");
            log.debug("%f %f", s->x, s->y);
        }
    }
}

KM_EXPORT void alg_GMMClusterCovInitialization(KMPathCollection* c, KMClassificationFrame* f) {
    for (int k = 0; k < 2; ++k) {
        c->clusterCov[k] = KMCovObject2{};
        c->clusterColumn[k] = KMCovObject{};
        c->clusterColumn[k].floor = f->focusVariance / 2.0f + 0.0001f;
        c->clusterCount[k] = 0;
    }
    for (int j = 0; j < f->numInRange; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        const int k = s->clusterBit ? 1 : 0;
        alg_gmmCovObject2Add(&c->clusterCov[k], &s->cov);
        alg_gmmCovObjectAdd(&c->clusterColumn[k], &s->column);
        ++c->clusterCount[k];
    }
    alg_updateClusterCovColLogDet(c, 0);
    alg_updateClusterCovColLogDet(c, 1);
    alg_getClusteringScore(c);
}

KM_EXPORT double alg_SwapandScore(KMPathCollection* c, KMClassificationFrame* f, int32_t j) {
    const KMPathSlot* s = inRangeSlot(c, f, j);
    const int from = s->clusterBit ? 1 : 0, to = 1 - from;
    // The clusters with the path moved, apart from the collection (which
    // keeps its clusters): the same sums, totals and score formula.
    KMCovObject2 cov[2] = {c->clusterCov[0], c->clusterCov[1]};
    KMCovObject column[2] = {c->clusterColumn[0], c->clusterColumn[1]};
    int32_t count[2] = {c->clusterCount[0], c->clusterCount[1]};
    double total[2];
    alg_gmmCovObject2Sub(&cov[from], &s->cov);
    alg_gmmCovObjectSub(&column[from], &s->column);
    --count[from];
    alg_gmmCovObject2Add(&cov[to], &s->cov);
    alg_gmmCovObjectAdd(&column[to], &s->column);
    ++count[to];
    clusterTotals(cov, column, count, total);
    const int p = count[0], q = count[1];
    return p + q >= 3 ? 0.5 / (p + q) * (total[0] * p + total[1] * q) : c->score;
}

namespace {

// The greedy pass needs, of all candidate moves, only the one that improves
// the score most. Every move is first scored cheaply (reciprocals instead of
// divisions, one rough logarithm per cluster) within a rigorous bound of the
// exact score alg_SwapandScore computes; only the moves that can still be the
// exact best, or tie with it, are then scored exactly, by alg_SwapandScore
// itself, in candidate order. The pass so picks the same move and returns the
// same double as scoring every move exactly.
//
// The bound: both forms compute an entry a/n - b*b' from the same sums; each
// lies within 4.1 (division) resp. 6.1 (reciprocal) unit roundoffs of
// |a/n| + |b*b'| from the true value. Over a pass those magnitudes are bounded
// per cluster and direction (cluster sums plus the largest path sums), which
// bounds the determinant's and the variance's difference; a move is estimated
// only when that difference is below kRelativeError of its estimated value
// (and far above safeLog's clamp), so each logarithm differs by less than
// kRelativeError.

constexpr double kUnitRoundoff = 0x1p-53;
constexpr double kEntryError = 32.0 * kUnitRoundoff;  // 10.2 needed, room for rounding the bounds
constexpr double kRelativeError = 0x1p-12;
constexpr double kRoughLogError = 1e-9;  // roughLog: table and series within 3e-10
// The roundings of glibc's log (an ulp), of the totals and the score, for
// values below ~1500: far below this.
constexpr double kScoreSlack = 1e-10;
// |exact total - estimated total| of a cluster: two logarithms, the rough
// logarithm of their product (one more rounding) and the sums.
constexpr double kTotalError = 2 * kRelativeError + kRoughLogError + kScoreSlack;
// Determinants and variances are estimated only well above safeLog's clamp.
constexpr double kClampGuard = 2e-30;

// 1.0 / k for every cluster size, rounded as the division rounds it.
constexpr auto kReciprocal = [] {
    std::array<double, kKMPathSlots + 1> r{};
    for (int k = 1; k <= kKMPathSlots; ++k) r[k] = 1.0 / k;
    return r;
}();

// ln of the 32 interval centres 1 + (i + 1/2) / 32 of a mantissa, and their reciprocals.
struct LogTable {
    double centre[32];
    double inverse[32];
    double log[32];
};
const LogTable kLogTable = [] {
    LogTable t{};
    for (int i = 0; i < 32; ++i) {
        t.centre[i] = 1.0 + (i + 0.5) / 32.0;
        t.inverse[i] = 1.0 / t.centre[i];
        t.log[i] = std::log(t.centre[i]);
    }
    return t;
}();

// The largest magnitudes of the per-path sums over the paths in range.
struct PathMagnitudes {
    double m[2] = {0, 0}, s[2][2] = {{0, 0}, {0, 0}}, sum = 0, sumsq = 0;
};

// One cluster after a path joins or leaves it: the size, the
// reciprocal of the size and the smallest determinant and variance that are
// estimated (both far enough above their error bounds).
struct Direction {
    int count = 0;
    double size = 0, inverse = 0;
    double detFloor = INFINITY, varianceFloor = INFINITY;  // INFINITY: nothing is estimated
};

// Both directions of cluster k at once, a path leaving it (lane 0, count - 1)
// and joining it (lane 1, count + 1), the magnitudes of its sums taken once.
// A direction outside 1 .. 20 paths, or with unequal counts in the two
// objects, estimates nothing.
struct Directions {
    Direction leave, join;
};

Directions directions(const KMCovObject2& k, const KMCovObject& kc, int count, const PathMagnitudes& p) {
    const int counts[2] = {count - 1, count + 1};
    Direction d[2];
    for (int lane = 0; lane < 2; ++lane) d[lane].count = counts[lane];
    const bool usable[2] = {counts[0] >= 1 && counts[0] <= kKMPathSlots && k.n == kc.n, counts[1] >= 1 && counts[1] <= kKMPathSlots && k.n == kc.n};
    if (!usable[0] && !usable[1]) return {d[0], d[1]};
    const Pair inv = {usable[0] ? kReciprocal[counts[0]] : 0.0, usable[1] ? kReciprocal[counts[1]] : 0.0};
    const auto both = [](double v) { return Pair{v, v}; };
    const Pair ax = both(std::fabs(k.s[0][0]) + p.s[0][0]) * inv, ay = both(std::fabs(k.s[1][1]) + p.s[1][1]) * inv;
    const Pair axy = both(kmMax(std::fabs(k.s[0][1]) + p.s[0][1], std::fabs(k.s[1][0]) + p.s[1][0])) * inv;
    const Pair mx = both(std::fabs(k.m[0]) + p.m[0]) * inv, my = both(std::fabs(k.m[1]) + p.m[1]) * inv;
    const Pair bxx = ax + mx * mx, byy = ay + my * my, bxy = axy + mx * my;  // |entry| and its magnitude
    const Pair exx = both(kEntryError) * bxx, eyy = both(kEntryError) * byy, exy = both(kEntryError) * bxy;
    const Pair detError = both(2.0) * (bxx * eyy + byy * exx + exx * eyy + both(2.0) * bxy * exy + exy * exy +
                                      both(4.2 * kUnitRoundoff) * (bxx * byy + bxy * bxy));
    const Pair mean = both(std::fabs(kc.sum) + p.sum) * inv;
    const Pair varianceError = both(2.0 * kEntryError) * (both(std::fabs(kc.sumsq) + p.sumsq) * inv + mean * mean);
    for (int lane = 0; lane < 2; ++lane) {
        if (!usable[lane]) continue;
        d[lane].size = counts[lane];
        d[lane].inverse = inv[lane];
        if (!std::isfinite(detError[lane]) || !std::isfinite(varianceError[lane])) continue;
        d[lane].detFloor = kmMax(kClampGuard + detError[lane], detError[lane] * (2.0 / kRelativeError));
        d[lane].varianceFloor = kmMax(kClampGuard + varianceError[lane], varianceError[lane] * (2.0 / kRelativeError));
    }
    return {d[0], d[1]};
}

// A cluster's sums, held apart from the collection for the pass.
struct Sums {
    double m0, m1, s00, s01, s10, s11, n, sum, sumsq, colN, floor;
};

Sums sumsOf(const KMCovObject2& k, const KMCovObject& kc) {
    return {k.m[0], k.m[1], k.s[0][0], k.s[0][1], k.s[1][0], k.s[1][1], k.n, kc.sum, kc.sumsq, kc.n, kc.floor};
}

// The paths in range as the greedy passes read them (their sums do not change
// between passes), the moment pairs side by side, and each cluster's members
// in path order (indexes into the list, padded to whole groups of lanes).
struct PassPaths {
    struct alignas(16) Path {
        Pair m, s0, s1, n, column;  // (m0, m1) (s00, s01) (s10, s11) (cov n, column n) (sum, sumsq)
        double floor;
    };
    Path path[kKMPathSlots + 1];
    int member[2][kKMPathSlots + 3];
    int count[2];
};

inline Pair pairOf(double a, double b) { return Pair{a, b}; }

void loadPaths(KMPathCollection* c, const KMClassificationFrame* f, PassPaths& p) {
    const int n = f->numInRange;
    for (int j = 0; j < n && j < kKMPathSlots; ++j) {
        const KMPathSlot* s = inRangeSlot(c, f, j);
        p.path[j] = {pairOf(s->cov.m[0], s->cov.m[1]), pairOf(s->cov.s[0][0], s->cov.s[0][1]), pairOf(s->cov.s[1][0], s->cov.s[1][1]),
                     pairOf(s->cov.n, s->column.n), pairOf(s->column.sum, s->column.sumsq), s->column.floor};
    }
}

// The largest magnitudes of the loaded paths' sums, two fields per lane. A
// NaN is passed over: a move with a NaN sum has a NaN estimate, which is
// never bounded.
PathMagnitudes magnitudesOf(const PassPaths& p, int n) {
    const auto raise = [](Pair& r, Pair v) {
        PairMask bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits &= PairMask{0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
        std::memcpy(&v, &bits, sizeof v);
        r = v > r ? v : r;
    };
    Pair m = {0, 0}, s0 = {0, 0}, s1 = {0, 0}, column = {0, 0};
    for (int j = 0; j < n && j < kKMPathSlots; ++j) {
        raise(m, p.path[j].m), raise(s0, p.path[j].s0), raise(s1, p.path[j].s1), raise(column, p.path[j].column);
    }
    PathMagnitudes r;
    r.m[0] = m[0], r.m[1] = m[1], r.s[0][0] = s0[0], r.s[0][1] = s0[1], r.s[1][0] = s1[0], r.s[1][1] = s1[1];
    r.sum = column[0], r.sumsq = column[1];
    return r;
}

// Member lists of the current bits; three spare places repeat the last
// member of its cluster (those lanes are computed and never read).
void padMembers(PassPaths& p) {
    for (int k = 0; k < 2; ++k) {
        const int last = p.count[k] > 0 ? p.member[k][p.count[k] - 1] : 0;
        for (int q = p.count[k]; q < p.count[k] + 3; ++q) p.member[k][q] = last;
    }
}

void listMembers(KMPathCollection* c, const KMClassificationFrame* f, PassPaths& p) {
    p.count[0] = p.count[1] = 0;
    for (int j = 0; j < f->numInRange && j < kKMPathSlots; ++j) {
        const int k = inRangeSlot(c, f, j)->clusterBit ? 1 : 0;
        p.member[k][p.count[k]++] = j;
    }
    padMembers(p);
}

// alg_GMMClusterCovInitialization from the loaded paths, listing the members
// for the next pass on the way: each cluster's sums are formed in path order
// as there, every field by the same additions.
void setUpClusters(KMPathCollection* c, KMClassificationFrame* f, PassPaths& p) {
    if (f->numInRange > kKMPathSlots) return alg_GMMClusterCovInitialization(c, f), listMembers(c, f, p);
    const double initialFloor = f->focusVariance / 2.0f + 0.0001f;
    struct Accumulator {
        Pair m, s0, s1, n, column;
        double floor;
    } acc[2] = {{{}, {}, {}, {}, {}, initialFloor}, {{}, {}, {}, {}, {}, initialFloor}};
    p.count[0] = p.count[1] = 0;
    for (int j = 0; j < f->numInRange; ++j) {
        const int k = inRangeSlot(c, f, j)->clusterBit ? 1 : 0;
        const PassPaths::Path& path = p.path[j];
        Accumulator& a = acc[k];
        a.m += path.m, a.s0 += path.s0, a.s1 += path.s1, a.n += path.n, a.column += path.column;
        a.floor = path.floor;
        p.member[k][p.count[k]++] = j;
    }
    padMembers(p);
    for (int k = 0; k < 2; ++k) {
        const Accumulator& a = acc[k];
        KMCovObject2& cov = c->clusterCov[k];
        cov = KMCovObject2{};
        cov.m[0] = a.m[0], cov.m[1] = a.m[1];
        cov.s[0][0] = a.s0[0], cov.s[0][1] = a.s0[1], cov.s[1][0] = a.s1[0], cov.s[1][1] = a.s1[1];
        cov.n = a.n[0];
        KMCovObject& col = c->clusterColumn[k];
        col = KMCovObject{};
        col.sum = a.column[0], col.sumsq = a.column[1], col.n = a.n[1], col.floor = a.floor;
        c->clusterCount[k] = p.count[k];
    }
    clusterTotals(c);
    alg_getClusteringScore(c);
}

// The four-lane functions are only ever inlined into the one compiled for
// AVX2, so no vector crosses a call and GCC's note on the AVX calling
// convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// L lanes of doubles: SSE2 (2) or AVX (4, where the processor has AVX2).
// Lane for lane every operation rounds as the scalar operation; only the
// estimates of the greedy pass run in lanes, and only their bounds matter.
template <int L>
struct Lanes;
template <>
struct Lanes<2> {
    using V = double __attribute__((vector_size(16)));
    using M = long long __attribute__((vector_size(16)));
    using U = unsigned long long __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
    using V = double __attribute__((vector_size(32)));
    using M = long long __attribute__((vector_size(32)));
    using U = unsigned long long __attribute__((vector_size(32)));
};

// Every lane v, converted to the lane type.
template <class T, class E>
[[gnu::always_inline]] inline T splat(E v) {
    using Lane = std::remove_cvref_t<decltype(T{}[0])>;
    T r;
    for (int i = 0; i < static_cast<int>(sizeof(T) / sizeof(Lane)); ++i) r[i] = static_cast<Lane>(v);
    return r;
}

template <class To, class From>
[[gnu::always_inline]] inline To bitsOf(From v) {
    To r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}

// ln(x) in each lane, for a positive normal x within kRoughLogError: x = m *
// 2^e with m in [1, 2); m = c (1 + t) with c the centre of m's 32nd of [1, 2)
// and |t| < 1/64; ln(1 + t) summed to t^4 (truncation below 2e-10). Any other
// x gives a value that is never read.
template <int L>
[[gnu::always_inline]] inline typename Lanes<L>::V roughLog(typename Lanes<L>::V x) {
    using V = typename Lanes<L>::V;
    using U = typename Lanes<L>::U;
    const U bits = bitsOf<U>(x);
    // The exponent field as a double: its bits over 2^52's mantissa, less 2^52.
    const V exponent = (bitsOf<V>(((bits >> 52) & 0x7ffULL) | 0x4330000000000000ULL) - splat<V>(4503599627370496.0)) - splat<V>(1023.0);
    const U index = (bits >> 47) & 31ULL;
    const V m = bitsOf<V>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    V centre, inverse, log;
    for (int i = 0; i < L; ++i) centre[i] = kLogTable.centre[index[i]], inverse[i] = kLogTable.inverse[index[i]], log[i] = kLogTable.log[index[i]];
    const V t = (m - centre) * inverse;
    const V series = t * (splat<V>(1.0) + t * (splat<V>(-0.5) + t * (splat<V>(1.0 / 3.0) - t * splat<V>(0.25))));
    return exponent * splat<V>(0.6931471805599453) + (log + series);
}

template <int L>
[[gnu::always_inline]] inline typename Lanes<L>::V magnitudeOf(typename Lanes<L>::V v) {
    using U = typename Lanes<L>::U;
    return bitsOf<typename Lanes<L>::V>(bitsOf<U>(v) & splat<U>(0x7fffffffffffffffULL));
}

// A cluster's sums in every lane, and whether its column floor is finite.
template <int L>
struct LaneSums {
    using V = typename Lanes<L>::V;
    V m0, m1, s00, s01, s10, s11, n, sum, sumsq, colN, floor;
    bool finiteFloor;
    explicit LaneSums(const Sums& k)
        : m0(splat<V>(k.m0)), m1(splat<V>(k.m1)), s00(splat<V>(k.s00)), s01(splat<V>(k.s01)), s10(splat<V>(k.s10)), s11(splat<V>(k.s11)),
          n(splat<V>(k.n)), sum(splat<V>(k.sum)), sumsq(splat<V>(k.sumsq)), colN(splat<V>(k.colN)), floor(splat<V>(k.floor)),
          finiteFloor(std::fabs(k.floor) < INFINITY) {}
};

// Members q .. q + L - 1 of a cluster: the product whose logarithm is the
// total alg_updateClusterCovColLogDet gives cluster k once the member has
// joined (Add: k is the other cluster) or left it, estimated, and whether it
// is within its bound (all ones) or to be scored exactly. Lane for lane the
// operations of the scalar estimate: the sums are formed as
// alg_gmmCovObject2Add/Sub and alg_gmmCovObjectAdd/Sub form them.
// The sums of members q .. q + L - 1, field by field.
template <int L>
struct MemberLanes {
    using V = typename Lanes<L>::V;
    V m0, m1, s00, s01, s10, s11, pn, colN, sum, sumsq, floor;
    MemberLanes(const PassPaths& p, const int* members) {
        for (int i = 0; i < L; ++i) {
            const PassPaths::Path& u = p.path[members[i]];
            m0[i] = u.m[0], m1[i] = u.m[1], s00[i] = u.s0[0], s01[i] = u.s0[1], s10[i] = u.s1[0], s11[i] = u.s1[1];
            pn[i] = u.n[0], colN[i] = u.n[1], sum[i] = u.column[0], sumsq[i] = u.column[1], floor[i] = u.floor;
        }
    }
};

template <int L, bool Add>
[[gnu::always_inline]] inline void estimateLanes(const LaneSums<L>& k, const MemberLanes<L>& u, const Direction& d, typename Lanes<L>::V& product,
                                                 typename Lanes<L>::M& bounded) {
    using V = typename Lanes<L>::V;
    const V &m0 = u.m0, &m1 = u.m1, &s00 = u.s00, &s01 = u.s01, &s10 = u.s10, &s11 = u.s11, &pn = u.pn, &colN = u.colN, &sum = u.sum,
            &sumsq = u.sumsq, &floor = u.floor;
    const auto op = [](V a, V b) { return Add ? a + b : a - b; };
    const V inv = splat<V>(d.inverse);
    const V mx = op(k.m0, m0) * inv, my = op(k.m1, m1) * inv;
    const V cxx = op(k.s00, s00) * inv - mx * mx;
    const V cxy = op(k.s01, s01) * inv - mx * my;
    const V cyx = op(k.s10, s10) * inv - my * mx;
    const V cyy = op(k.s11, s11) * inv - my * my;
    const V det = cxx * cyy - cxy * cyx;
    const V mean = op(k.sum, sum) * inv;
    const V raw = op(k.sumsq, sumsq) * inv - mean * mean;
    const V lowest = Add ? floor : k.floor;
    const V variance = raw > lowest ? raw : lowest;  // within the bound of the exact kmMax: max is 1-Lipschitz
    product = det * variance;  // a positive normal number when bounded
    const V size = splat<V>(d.size);
    bounded = (op(k.n, pn) == size) & (op(k.colN, colN) == size) & (det >= splat<V>(d.detFloor)) & (variance >= splat<V>(d.varianceFloor)) &
              (product < splat<V>(INFINITY));
    if (Add)
        bounded &= magnitudeOf<L>(lowest) < splat<V>(INFINITY);
    else if (!k.finiteFloor)
        bounded = splat<typename Lanes<L>::M>(0LL);
}

// One direction of a pass, the moves of the members of one cluster into
// the other, L at a time: each move's bound on its exact improvement goes
// into most[] (NaN: not bounded); returns `surely` raised to the largest
// lower bound.
struct DirectionMoves {
    Sums out, in;
    Direction leave, join;
    double score, scale, error;
};

template <int L>
[[gnu::always_inline]] inline double estimateMoves(const DirectionMoves& d, const PassPaths& p, const int* list, int count, double* most,
                                                   double surely) {
    using V = typename Lanes<L>::V;
    using M = typename Lanes<L>::M;
    const LaneSums<L> out(d.out), in(d.in);
    const double weightOut = d.leave.count, weightIn = d.join.count;
    // The largest lower bound per lane, folded into `surely` at the end (a
    // maximum of numbers, none NaN, in any order). A spare lane repeats the
    // last member, so its bounds are that member's.
    V largest = splat<V>(-INFINITY);
    for (int q = 0; q < count; q += L) {
        V productOut = splat<V>(0.0), productIn;
        M boundedOut = splat<M>(-1LL), boundedIn;
        const MemberLanes<L> members(p, list + q);
        if (d.leave.count > 0) estimateLanes<L, false>(out, members, d.leave, productOut, boundedOut);  // else emptied: exactly 0
        estimateLanes<L, true>(in, members, d.join, productIn, boundedIn);
        const M takeOut = d.leave.count > 0 ? boundedOut : splat<M>(0LL);
        const V valueOut = takeOut ? roughLog<L>(productOut) : splat<V>(0.0);
        const V valueIn = boundedIn ? roughLog<L>(productIn) : splat<V>(0.0);
        const V improvement = splat<V>(d.score) - splat<V>(d.scale) * (valueOut * splat<V>(weightOut) + valueIn * splat<V>(weightIn));
        const M ok = boundedOut & boundedIn & (magnitudeOf<L>(improvement) < splat<V>(INFINITY));
        const V upper = ok ? improvement + splat<V>(d.error) : splat<V>(NAN);
        const V lower = ok ? improvement - splat<V>(d.error) : splat<V>(-INFINITY);
        for (int lane = 0; lane < L; ++lane) most[list[q + lane]] = upper[lane];
        largest = lower > largest ? lower : largest;
    }
    for (int lane = 0; lane < L; ++lane) surely = kmMax(surely, largest[lane]);
    return surely;
}

double estimateMoves2(const DirectionMoves& d, const PassPaths& p, const int* list, int count, double* most, double surely) {
    return estimateMoves<2>(d, p, list, count, most, surely);
}

[[gnu::target("avx2")]] double estimateMoves4(const DirectionMoves& d, const PassPaths& p, const int* list, int count, double* most,
                                              double surely) {
    return estimateMoves<4>(d, p, list, count, most, surely);
}

using EstimateMoves = double (*)(const DirectionMoves&, const PassPaths&, const int*, int, double*, double);

EstimateMoves widestEstimate() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? estimateMoves4 : estimateMoves2;
}

EstimateMoves gEstimateMoves = widestEstimate();

}  // namespace

int kmSetGreedyLanes(int lanes) {
    gEstimateMoves = lanes == 2 ? estimateMoves2 : widestEstimate();
    return gEstimateMoves == estimateMoves4 ? 4 : 2;
}

namespace {

// One greedy pass over the members listed in `members` (those of the
// current bits); the path magnitudes are those of the paths in range (the
// same for every pass of a frame: the pass moves bits, not sums). After a
// move the clusters are set up again and `members` follows.
double greedySwap(KMPathCollection* c, KMClassificationFrame* f, const PathMagnitudes& magnitudes, PassPaths& members, bool debug) {
    debugMembers(c, f, "Clustering before swap: ", debug);
    const int n = f->numInRange;
    // With the debug log on, every move's exact improvement is logged: all are scored exactly.
    const bool scoreAll = debug || n < 3 || n > kKMPathSlots || !std::isfinite(c->score) ||
                          c->clusterCount[0] + c->clusterCount[1] != n || members.count[0] + members.count[1] != n;
    double most[kKMPathSlots];  // a move's exact improvement is at most this (NaN: not bounded)
    double surely = -INFINITY;  // the exact best improvement is at least this
    // A move's estimated improvement is within this of its exact one.
    const double error = 2.0 * (0.5 * kTotalError + kScoreSlack);
    if (!scoreAll) {
        const Directions cluster[2] = {directions(c->clusterCov[0], c->clusterColumn[0], c->clusterCount[0], magnitudes),
                                       directions(c->clusterCov[1], c->clusterColumn[1], c->clusterCount[1], magnitudes)};
        for (int from = 0; from < 2; ++from) {
            const int to = 1 - from;
            const DirectionMoves d{sumsOf(c->clusterCov[from], c->clusterColumn[from]),
                                   sumsOf(c->clusterCov[to], c->clusterColumn[to]),
                                   cluster[from].leave,
                                   cluster[to].join,
                                   c->score,
                                   0.5 / n,
                                   error};
            surely = gEstimateMoves(d, members, members.member[from], members.count[from], most, surely);
        }
    }
    double best = 0.0;
    int bestIndex = -1;
    for (int j = 0; j < n; ++j) {
        // Never better than 0, or than another move: not scored.
        if (!scoreAll && (most[j] <= 0.0 || most[j] < surely)) continue;
        const double improvement = c->score - alg_SwapandScore(c, f, j);
        if (debug) kmLogClustering().debug("swapping %d improves by %f\n", static_cast<int>(inRangeSlot(c, f, j)->index), improvement);
        if (improvement > best) best = improvement, bestIndex = j;
    }
    if (bestIndex < 0) return -1.0;
    KMPathSlot* s = inRangeSlot(c, f, bestIndex);
    s->clusterBit = s->clusterBit ? 0 : 1;
    setUpClusters(c, f, members);
    debugMembers(c, f, "Clustering after swap: ", debug);
    return best;
}

}  // namespace

KM_EXPORT double alg_GMMGreedySwap(KMPathCollection* c, KMClassificationFrame* f) {
    PassPaths members;
    loadPaths(c, f, members);
    listMembers(c, f, members);
    return greedySwap(c, f, magnitudesOf(members, f->numInRange), members, kmLogClustering().isEnabled(vorn::LogLevel::Debug));
}

KM_EXPORT void alg_GaussianMixtureModelClustering(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p) {
    const int n = f->numInRange;
    if (n == 2) {
        inRangeSlot(c, f, 0)->clusterBit = 0;
        inRangeSlot(c, f, 1)->clusterBit = 1;
        if (c->stylusPresent) {
            f->passive.candidateId[0] = inRangeSlot(c, f, 0)->index;
            f->passive.candidateId[1] = inRangeSlot(c, f, 1)->index;
        }
        alg_PopulateAllPathGMMCovarianceObjects(c, f);
    } else if (n >= 3) {
        alg_GMMPathInitialization(c, f, p);
        PassPaths members;
        loadPaths(c, f, members);
        setUpClusters(c, f, members);
        const PathMagnitudes magnitudes = magnitudesOf(members, f->numInRange);
        const bool debug = kmLogClustering().isEnabled(vorn::LogLevel::Debug);
        double improvement = 0.0;
        for (int pass = 0; pass < 5; ++pass) {
            improvement = greedySwap(c, f, magnitudes, members, debug);
            if (improvement <= 0.0) break;
        }
        debugMembers(c, f, "Clustering after done with swaps: \t\t(", debug);
        if (debug) kmLogClustering().debug("\n and max diff = %f\n", improvement);
        // The cluster objects are already those of the final bits: the last
        // move ended with an initialisation, and scoring a move restores them.
        return;
    } else if (n == 1) {
        alg_PopulateAllPathGMMCovarianceObjects(c, f);
    }
    if (n >= 1) alg_GMMClusterCovInitialization(c, f);
}

KM_EXPORT void alg_CalcMetaDists(const KMFullEllipse* a, const KMFullEllipse* b, KMClassificationFrame* f) {
    const float ra = getFocusRadius(a->major, a->minor), rb = getFocusRadius(b->major, b->minor);
    const float pa[3][3] = {{a->cx, a->cy, a->minor}, {a->f1x, a->f1y, ra}, {a->f2x, a->f2y, ra}};
    const float pb[3][3] = {{b->cx, b->cy, b->minor}, {b->f1x, b->f1y, rb}, {b->f2x, b->f2y, rb}};
    float dmax = 0.0f, dmin = FLT_MAX;
    for (const auto& u : pa)
        for (const auto& v : pb) {
            const float d = kmDistance(u[0], u[1], v[0], v[1]);
            dmax = kmMax(dmax, d);
            dmin = kmMin(dmin, d - u[2] - v[2]);
        }
    f->clustsDistMax = dmax;
    f->clustsDistMin = dmin;
    f->clustsD01 = kmDistance(a->cx, a->cy, b->f1x, b->f1y) + kmDistance(a->cx, a->cy, b->f2x, b->f2y) - 2.0f * b->major;
    f->clustsD10 = kmDistance(b->cx, b->cy, a->f1x, a->f1y) + kmDistance(b->cx, b->cy, a->f2x, a->f2y) - 2.0f * a->major;
    f->clustsDist = kmDistance(a->cx, a->cy, b->cx, b->cy);
    f->clust0LogGeo = std::log(std::sqrt(kmMax(a->major * a->minor, 0.0f)) + 1.0f);
    f->clust1LogGeo = std::log(std::sqrt(kmMax(b->major * b->minor, 0.0f)) + 1.0f);
    const double mx = (static_cast<double>(a->cx) + b->cx) / 2.0, my = (static_cast<double>(a->cy) + b->cy) / 2.0;
    const double vxx = (static_cast<double>(a->cx) * a->cx + static_cast<double>(b->cx) * b->cx + a->cov[0][0] + b->cov[0][0]) / 2.0 - mx * mx;
    const double vyy = (static_cast<double>(a->cy) * a->cy + static_cast<double>(b->cy) * b->cy + a->cov[1][1] + b->cov[1][1]) / 2.0 - my * my;
    const double vxy = (static_cast<double>(a->cx) * a->cy + static_cast<double>(b->cx) * b->cy + a->cov[0][1] + b->cov[0][1]) / 2.0 - mx * my;
    f->clustsLogGeo = static_cast<float>(std::log(kmMax(vxx * vyy - vxy * vxy, 1.0)));
}

KM_EXPORT float alg_increaseDistForEdgeTap(const KMPathSlot* a, const KMPathSlot* b, float dist, float touchSeen) {
    if (!(dist < 60000.0f) || !(touchSeen < 1e-7f)) return 0.0f;
    const KMPathSlot* edge = a->identity == 12 ? a : (b->identity == 12 ? b : nullptr);
    if (!edge) return 0.0f;
    const KMPathSlot* other = edge == a ? b : a;
    if (!(other->smoothed.eccentricity > 1.15f) || !(other->y > edge->y)) return 0.0f;
    float direction = std::atan2(other->y - edge->y, other->x - edge->x);
    if (direction < 0.0f) direction += kPi;
    const float parallel = alg_AreOrientationsParallel(other->smoothed.orientation, direction);
    return parallel < 0.75f ? 0.0f : parallel;
}

namespace {

void twoPathCounter(KMPathCollection* c, KMClassificationFrame* f, const KMPathSlot* a, const KMPathSlot* b) {
    KMTouchHistory* h = &c->history;
    const bool same = (h->pairA == a->index && h->pairB == b->index) || (h->pairA == b->index && h->pairB == a->index);
    if (!same) {
        h->pairA = a->index;
        h->pairB = b->index;
        h->twoPathCounter = 0;
        h->currentDistance = f->clustsDist;
        h->previousDistance = h->olderDistance = 0.0f;
        return;
    }
    const int gap = a->frameCount > b->frameCount ? a->frameCount - b->frameCount : b->frameCount - a->frameCount;
    const float seen = h->touchSeenK417;
    if (gap >= 5 || !(seen > 0.0f && seen < 1.0f) || !(f->geoRatio < 0.2f)) return;
    h->currentDistance = f->clustsDist;
    const float d1 = h->currentDistance - h->previousDistance;
    const float d2 = h->previousDistance - h->olderDistance;
    const bool bothLarge = std::fabs(d1) > 500.0f && std::fabs(d2) > 500.0f;
    if (bothLarge && (d1 > 0.0f) == (d2 > 0.0f)) {
        ++h->twoPathCounter;
    } else if (h->twoPathCounter < 20) {
        if (h->twoPathCounter < 10 || bothLarge) h->twoPathCounter = 0;
        if (h->olderDistance != 0.0f) h->previousDistance = 0.0f;
    }
    h->olderDistance = h->previousDistance;
    h->previousDistance = h->currentDistance;
}

void meanAndStd(const float* v, int n, float* mean, float* stdDev) {
    *mean = n > 0 ? get_mean(v, n) : 0.0f;
    *stdDev = n > 0 ? std::sqrt(kmMax(get_var(v, n, *mean), 0.0f)) : 0.0f;
}

}  // namespace

KM_EXPORT void alg_getClusterLevelFeatures(KMPathCollection* c, KMClassificationFrame* f) {
    const int n = f->numInRange;
    int counts[2] = {0, 0};
    for (int j = 0; j < n; ++j) ++counts[inRangeSlot(c, f, j)->clusterBit ? 1 : 0];
    f->clusters[0].count = counts[0];
    f->clusters[1].count = counts[1];
    kmLogClustering().debug("Clustering paths: num_in_1 = %d\t num_in_2 = %d\n", counts[0], counts[1]);
    if (n == 1) {
        const KMPathSlot* s = inRangeSlot(c, f, 0);
        fullEllipseOf(f, f->inRange[0], s, &f->clusters[s->clusterBit ? 1 : 0].meta);
        return;
    }
    if (n == 2) {
        KMPathSlot* a = inRangeSlot(c, f, 0);
        KMPathSlot* b = inRangeSlot(c, f, 1);
        const float lp[2] = {a->meanLogProbability, b->meanLogProbability};
        meanAndStd(lp, 2, &f->probMean2Path, &f->probStd2Path);
        f->clusters[0].probMean = a->meanLogProbability;
        f->clusters[1].probMean = b->meanLogProbability;
        fullEllipseOf(f, f->inRange[0], a, &f->clusters[0].meta);
        fullEllipseOf(f, f->inRange[1], b, &f->clusters[1].meta);
        alg_CalcMetaDists(&f->clusters[0].meta, &f->clusters[1].meta, f);
        const float e = alg_increaseDistForEdgeTap(a, b, f->clustsDist, c->history.touchSeenK417);
        f->clustsDist *= 2.0f * e + 1.0f;
        twoPathCounter(c, f, a, b);
        return;
    }
    if (n < 3) return;
    f->edgeTapSum = 0.0f;
    for (int k = 0; k < 2; ++k) {
        KMClusterRecord* r = &f->clusters[k];
        const KMPathSlot* members[kKMPathSlots];
        int geoIndex[kKMPathSlots];
        int m = 0;
        for (int j = 0; j < n; ++j) {
            KMPathSlot* s = inRangeSlot(c, f, j);
            if ((s->clusterBit ? 1 : 0) == k) geoIndex[m] = f->inRange[j], members[m++] = s;
        }
        float lp[kKMPathSlots];
        for (int i = 0; i < m; ++i) lp[i] = members[i]->meanLogProbability;
        meanAndStd(lp, m, &r->probMean, &r->probStd);
        if (m < 2) {
            r->geoMaxSubMin = 1.0f;
            r->kurtosis = 2.0f;
            r->metaDensity = 1.0f;
            r->metaEccentricity = 10.0f;
            r->perpendScore = 1.0f;
            r->perpendStd = 0.0f;
            if (m == 1) fullEllipseOf(f, geoIndex[0], members[0], &r->meta);
            continue;
        }
        // Means of the positions and second moments; two divisions by m in
        // each instruction, each rounding as its own.
        const Pair size = {static_cast<double>(m), static_cast<double>(m)};
        Pair mean = {0.0, 0.0}, moments = {0.0, 0.0};
        double momentYY = 0.0;
        for (int i = 0; i < m; ++i) {
            const KMPathSlot* s = members[i];
            double e[2][2];
            kmPathEllipseCovariance(f, geoIndex[i], s, e);
            const double x = s->x, y = s->y;
            mean += Pair{x, y} / size;
            moments += Pair{x * x + e[0][0], x * y + e[0][1]} / size;
            momentYY += (y * y + e[1][1]) / m;
        }
        double mx = mean[0], my = mean[1], cov[2][2] = {{moments[0], moments[1]}, {0, momentYY}};
        cov[0][0] -= mx * mx;
        cov[0][1] -= mx * my;
        cov[1][1] -= my * my;
        cov[1][0] = cov[0][1];
        KMEllipse meta{};
        CovarianceToEllipseAxes(cov, &meta, 1.0f, 6000.0f);
        float foci[4];
        alg_CalculateEllipseFoci(static_cast<float>(mx), static_cast<float>(my), meta.orientation, meta.major, meta.minor, foci);
        const float radius = getFocusRadius(meta.major, meta.minor);
        const float radii[2] = {radius, radius};
        alg_setFullEllipse(&r->meta, &meta, static_cast<float>(mx), static_cast<float>(my), foci, radii);
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) r->meta.cov[a][b] = cov[a][b];
        float lo = FLT_MAX, hi = -FLT_MAX, sumR2 = 0.0f, d2 = 0.0f, d4 = 0.0f, perp[kKMPathSlots];
        r->perpendScore = 0.0f;
        for (int i = 0; i < m; ++i) {
            const float g = f->geoRadius[geoIndex[i]];
            lo = kmMin(lo, g);
            hi = kmMax(hi, g);
            sumR2 += g * g;
            const float d = kmDistance(members[i]->x, members[i]->y, static_cast<float>(mx), static_cast<float>(my));
            d2 += d * d;
            d4 += d * d * d * d;
            perp[i] = std::sqrt(kmMax(1.0f - std::fabs(std::cos(members[i]->smoothed.orientation - meta.orientation)), 0.0f));
            r->perpendScore += perp[i];
        }
        r->geoMaxSubMin = hi - lo;
        r->kurtosis = m == 2 ? 2.0f : (d4 / m + 0.000001f) / (d2 * d2 / (static_cast<float>(m) * m) + 0.000001f);
        const float area = meta.major * meta.minor;
        r->metaDensity = area > 0.0f ? sumR2 / area : 1.0f;
        r->metaEccentricity = meta.eccentricity;
        float unused;
        meanAndStd(perp, m, &unused, &r->perpendStd);
        if (m == 2) {
            const float e = alg_increaseDistForEdgeTap(members[0], members[1],
                                                       kmDistance(members[0]->x, members[0]->y, members[1]->x, members[1]->y),
                                                       c->history.touchSeenK417);
            r->probMean /= 2.0f * e + 1.0f;
            f->edgeTapSum += e;
        }
    }
    alg_CalcMetaDists(&f->clusters[0].meta, &f->clusters[1].meta, f);
    if (f->edgeTapSum > 1.0f) f->clustsDistMin /= 2.0f;
}
