// Per-path and per-frame features, the stylus relation of every contact, the
// touch history and the light classifier: a logistic model giving each path
// in range the log-probability of being a finger.
#include "KalmeraAlg.h"
#include "KalmeraLog.h"

#include <cmath>

namespace {

float stdOf(const float* v, int n) {
    if (n <= 0) return 0.0f;
    const float mean = get_mean(v, n);
    return std::sqrt(kmMax(get_var(v, n, mean), 0.0f));
}


}  // namespace

KM_EXPORT void alg_getdist2weightparams(float d1, float p1, float d2, float p2, float* slope, float* intercept) {
    const float l1 = std::log((1.0f - p1) / p1);
    const float l2 = std::log((1.0f - p2) / p2);
    *slope = d1 != d2 ? (l1 - l2) / (d1 - d2) : 0.0f;
    *intercept = l1 - d1 * *slope;
}

KM_EXPORT float alg_dist2weight(float slope, float intercept, float distance) {
    return 1.0f / (1.0f + std::exp(slope * distance + intercept));
}

KM_EXPORT void get_k417Poses2Cos(KMClassificationFrame* f, float slope, float intercept, float* runningSum) {
    const float ca = std::cos(f->stylusAngle);
    const float sa = std::sin(f->stylusAngle);
    for (int i = 0; i < f->numActive && i < kKMPathSlots; ++i) {
        const float dx = f->x[i] - f->stylusX;
        const float dy = f->y[i] - f->stylusY;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float c = d > 0.0f ? ca * dx / d + sa * dy / d : 0.0f;
        *runningSum += c;
        const float v = kmMax(c * alg_dist2weight(slope, intercept, d), 0.0f);
        f->cosine[i] = v;
        f->weightedCosine[i] = v;
    }
}

KM_EXPORT void alg_UpdatePathHistory(KMPathSlot* s, KMClassificationFrame* f, int32_t i, int32_t msSinceStylus) {
    if (i < 0 || i >= kKMPathSlots) return;
    if (s->frameCount == 1) {
        s->geoF1 = f->geoRadius[i];
        s->firstStrength = s->zareaNumerator = static_cast<float>(s->strength);
        s->largestSideDist = s->edgeSide;
        s->largestTopBottomDist = s->edgeTopBottom;
        s->cosineSum = 0.0f;
        s->cosineCount = 0;
        s->inRangeCount = 0.0f;
        s->smoothVx = s->smoothVy = 0.0f;
        s->meanLogProbability = 0.0f;
    }
    s->k417Presence = f->weightedCosine[i] * static_cast<float>(msSinceStylus < 30000 ? 30000 - msSinceStylus : 0);
    if (s->edgeSide > -1000.0f && s->edgeTopBottom > -1000.0f && kmSmallerLargestEdge(s) <= -1000.0f) {
        s->meanLogProbability = 0.0f;  // came in from beyond the edge: fresh history
        s->inRangeCount = 0.0f;
    }
    s->largestSideDist = kmMax(s->largestSideDist, s->edgeSide);
    s->largestTopBottomDist = kmMax(s->largestTopBottomDist, s->edgeTopBottom);
    if (s->stage >= 3) s->inRangeCount += 1.0f;
    if (s->frameCount >= 2) {
        s->smoothVx += 0.05f * (s->vx - s->smoothVx);
        s->smoothVy += 0.05f * (s->vy - s->smoothVy);
    }
    if (s->frameCount == 2) {
        if (s->inRangeCount == 1.0f) s->geoF1 = f->geoRadius[i];
        s->zareaNumerator = s->firstStrength - static_cast<float>(s->strength);
    }
    if (msSinceStylus < 800 && f->stylusTilted) {
        ++s->cosineCount;
        s->cosineSum += f->cosine[i];
    }
    f->cosineMean[i] = s->cosineCount > 0 ? s->cosineSum / static_cast<float>(s->cosineCount) : 0.0f;
}

KM_EXPORT void alg_updateTouchHistoryFeatures(KMPathCollection* c, KMClassificationFrame* f) {
    KMTouchHistory* h = &c->history;
    const int n = f->numInRange;
    if (n > 0) {
        h->counter += static_cast<float>(n);
        float sumG = 0.0f, sumG2 = 0.0f, sumMinor = 0.0f;
        for (int j = 0; j < n; ++j) {
            const KMPathSlot* s = &c->slots[f->pathIds[f->inRange[j]]];
            const float g = kmMin(std::sqrt(kmMax(s->sustained.major * s->sustained.minor, 0.0f)), 28000.0f);
            sumG += g;
            sumG2 += g * g;
            sumMinor += s->smoothed.minor;
        }
        const float k = 1.0f - static_cast<float>(n) / h->counter;
        h->geoMean = sumG / h->counter + k * h->geoMean;
        h->geoMeanSquare = sumG2 / h->counter + k * h->geoMeanSquare;
        h->meanMinor = sumMinor / h->counter + k * h->meanMinor;
        const float k2 = kmMin(k, 1.0f - 0.07f * static_cast<float>(n));
        h->geoAr = (1.0f - k2) * (sumG / static_cast<float>(n)) + k2 * h->geoAr;
    }
    // With nothing in range the averages keep their values (no 0/0).
    h->touchSeenK417 = f->stylusRecent ? 1.0f : 0.999f * h->touchSeenK417;
}

KM_EXPORT void alg_resetTouchHistoryFeatures(KMPathCollection* c, KMClassificationFrame* f, int32_t ms) {
    kmLogLightClassifier().debug("Touch History reset\n");
    KMTouchHistory* h = &c->history;
    h->counter = 0.0f;
    h->geoAr = 0.0f;
    h->meanMinor = 0.0f;
    h->geoMeanSquare = 0.0f;
    h->pairA = h->pairB = 0;
    h->twoPathCounter = 0;
    h->currentDistance = h->previousDistance = h->olderDistance = 0.0f;
    h->touchSeenK417 = std::exp(-0.001f * static_cast<float>(ms));
    alg_updateTouchHistoryFeatures(c, f);
}

KM_EXPORT void alg_PopulateClassificationFrameFeatures(KMPathCollection* c, KMClassificationFrame* f) {
    const KMTouchHistory* h = &c->history;
    const int n = f->numInRange;
    f->geoVar = kmMax(h->geoMeanSquare - h->geoMean * h->geoMean, 0.0f);
    f->geoStd = std::sqrt(f->geoVar);
    const float numerator = h->geoMean - f->geoStd + 0.001f + 10000.0f;
    f->geoRatioAll = numerator > 0.0f ? numerator / (h->geoMean + f->geoStd + 0.001f + 10000.0f) : 0.0f;
    float density[kKMPathSlots], speed[kKMPathSlots], edge[kKMPathSlots];
    float minorSum = 0.0f;
    int inside = 0;
    for (int j = 0; j < n; ++j) {
        const int i = f->inRange[j];
        const KMPathSlot* s = &c->slots[f->pathIds[i]];
        density[j] = s->sustainedDensity;
        speed[j] = f->speed[i];
        edge[j] = kmSmallerLargestEdge(s);
        if (edge[j] > 0.0f) ++inside;
        minorSum += s->smoothed.minor;
    }
    f->spZdenMean = n > 0 ? get_mean(density, n) : 0.0f;
    f->spZdenStd = stdOf(density, n);
    f->speedStd = stdOf(speed, n);
    f->dist2EdgeMean = n > 0 ? static_cast<float>(inside) / static_cast<float>(n) : 0.0f;
    f->dist2EdgeStd = stdOf(edge, n);
    f->frameMinorRatio = n > 0 ? (minorSum / static_cast<float>(n)) / (h->meanMinor + 1.0f) : 0.0f;
    f->geoRatio = 1.0f;
    if (n == 2) {
        const float r1 = f->geoRadius[f->inRange[0]];
        const float r2 = f->geoRadius[f->inRange[1]];
        f->geoRatio = r1 + r2 > 0.0f ? std::fabs(r1 - r2) / (r1 + r2) : 0.0f;
    }
}

namespace {

float logOfPathCount(const KMClassificationFrame* f) { return f->numActive > 0 ? std::log(static_cast<float>(f->numActive)) : 0.0f; }

// alg_CalculatePathProbability with the frame's ln(number of active paths)
// and whether the debug lines are on, both taken once per frame.
float pathProbability(const KMPathSlot* s, const KMClassificationFrame* f, int32_t i, const KMPathCollection* c, float logPaths, bool debug) {
    struct Weights {
        float bias, geoF1, spGeoMinusF1, spGeo, geoRad, geoRadSqrd, ecc, minor, edgeMinor, distprod, forearm, zarea, speed,
            mindist, spDensity, zdensity, zdenLess, cosMean, presence, logPaths;
    };
    static constexpr Weights kOne{-10.719604f, 0.00033626484f, 0.00015993138f, 0.00027810238f, 0.0002681462f, 4.4507846e-9f,
                                  1.1154985f, 0.00021930871f, 9.694522e-5f, 1.2483324f, 2.5988848f, 41.196144f, -0.05749806f,
                                  -0.0005450698f, -0.004237487f, -0.005118689f, -0.76721907f, 5.126861f, 9.326526e-5f, 0.0f};
    static constexpr Weights kMany{-10.623357f, 0.00022780271f, -1.5832851e-5f, 0.00017618459f, 0.0004731569f, 6.690826e-9f,
                                   1.2889283f, 8.632316e-5f, 2.813142e-5f, 0.50886846f, 3.6995986f, 92.95652f, -0.14461614f,
                                   -0.00033857007f, -0.0035728337f, -0.0022817603f, -0.4548178f, 7.2676973f, 0.0001005472f,
                                   0.115271315f};
    if (i < 0 || i >= kKMPathSlots) return 0.0f;
    const bool one = f->numActive <= 1;
    const Weights& w = one ? kOne : kMany;
    const float L = kmSmallerLargestEdge(s);
    const float spGeo = std::sqrt(kmMax(s->sustained.major * s->sustained.minor, 0.0f));
    const float geoRad = f->geoRadius[i];
    const float geoRadSqrd = f->axisProduct[i];
    const float ecc = s->sustained.eccentricity;
    const bool eccCounts = !one || L > -1000.0f || s->frameCount > 15;
    const float minor = s->sustained.minor;
    const float edgeMinor = L < -1000.0f ? minor : 0.0f;
    const float distprod = s->largestSideDist < 0.0f && s->largestTopBottomDist < 0.0f ? 1.0f : 0.0f;
    const float cosMean = f->cosineMean[i];
    const int forearm = cosMean > 0.0001f && (L < -3000.0f || (L < 0.0f && L - spGeo < -13000.0f)) ? 1 : 0;
    const float zarea = s->frameCount > 1 ? s->zareaNumerator / (geoRad + 1.0f) : 0.0f;
    const float smoothSpeed = std::sqrt(s->smoothVx * s->smoothVx + s->smoothVy * s->smoothVy);
    const float speed = smoothSpeed / (s->smoothed.minor + 1.0f);
    const float mindist = kmMin(L, 3000.0f);
    const float zdenLess = s->density < s->sustainedDensity ? 1.0f : 0.0f;
    bool presenceCounts;
    if (one) presenceCounts = s->frameCount >= 16;
    else presenceCounts = f->numActive > 2 || (s->frameCount > 15 && c->history.twoPathCounter < 10) || f->geoRatio > 0.2f;
    const float presence = presenceCounts ? s->k417Presence : 0.0f;

    const float z = w.bias + w.geoF1 * s->geoF1 + w.spGeoMinusF1 * (spGeo - s->geoF1) + w.spGeo * spGeo + w.geoRad * geoRad +
                    w.geoRadSqrd * geoRadSqrd + (eccCounts ? w.ecc * ecc : 0.0f) + w.minor * minor + w.edgeMinor * edgeMinor +
                    w.distprod * distprod + w.forearm * static_cast<float>(forearm) + w.zarea * zarea + w.speed * speed +
                    w.mindist * mindist + w.spDensity * s->sustainedDensity + w.zdensity * s->density + w.zdenLess * zdenLess +
                    w.cosMean * cosMean + w.presence * presence + w.logPaths * logPaths;
    const float p = 1.0f / (1.0f + std::exp(kmFinite(z)));
    const float lp = std::log((p + 0.00001f) / 1.00002f);
    if (debug)
        kmLogLightClassifier().debug("\nLight classifier features path %d:\n frames_in_range=%d\n geo_f1=%f\n sp_geo-phist->geo_f1=%f\n sp_geo=%f\n geomean_rad=%f\n "
                  "geomean_rad_sqrd=%f\n eccentricity=%f\n minor_radius=%f\n zarea_f12=%f\n speed_from_smooth_vel=%f\n mindist=%f\n "
                  "(mindist < -1e3f)*minor_radius=%f\n distprod=%f\n isForearm=%d\n  sustain_peak_density=%d\n zdensity=%d\n "
                  "zdensity<sustain_peak_density=%d\n k417_cosine_mean%f\n k417_presence=%f\n logf(cf->num_paths)=%f\n prob finger=%f\n "
                  "log probability= %f\n",
                  static_cast<int>(s->index), static_cast<int>(s->inRangeCount), s->geoF1, spGeo - s->geoF1, spGeo, geoRad, geoRadSqrd,
                  ecc, minor, zarea, speed, mindist, edgeMinor, distprod, forearm, static_cast<int>(s->sustainedDensity),
                  static_cast<int>(s->density), static_cast<int>(zdenLess), cosMean, presence, logPaths, p, lp);
    return lp;
}

}  // namespace

KM_EXPORT float alg_CalculatePathProbability(const KMPathSlot* s, const KMClassificationFrame* f, int32_t i, const KMPathCollection* c) {
    return pathProbability(s, f, i, c, logOfPathCount(f), kmLogLightClassifier().isEnabled(vorn::LogLevel::Debug));
}

KM_EXPORT void alg_UpdateKalmeraFeatures(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p, int32_t anyOlder) {
    f->stylusX = c->stylus.x;
    f->stylusY = c->stylus.y;
    f->stylusAngle = c->stylus.azimuth;
    f->stylusTilted = c->stylus.tilt > 0.34906584f;
    float slope, intercept;
    alg_getdist2weightparams(p->stylusD1, p->stylusP1, p->stylusD2, p->stylusP2, &slope, &intercept);
    f->cosineSum = 0.0f;
    if (f->msSinceStylus >= p->cosineWindowMs || !f->stylusTilted) {
        for (int i = 0; i < f->numActive; ++i) {
            f->weightedCosine[i] = 1.0f;
            f->cosine[i] = 0.0f;
        }
    } else {
        get_k417Poses2Cos(f, slope, intercept, &f->cosineSum);
    }
    for (int i = 0; i < f->numActive; ++i) alg_UpdatePathHistory(&c->slots[f->pathIds[i]], f, i, f->msSinceStylus);
    f->numInRange = 0;
    for (int i = 0; i < f->numActive; ++i)
        if (c->slots[f->pathIds[i]].stage >= 3) f->inRange[f->numInRange++] = i;
    KMTouchHistory* h = &c->history;
    if (!anyOlder && (f->framesSinceClassification >= p->historyFrames || h->storedCosineSum * f->cosineSum < 0.0f)) {
        h->storedCosineSum = f->cosineSum;
        alg_resetTouchHistoryFeatures(c, f, f->msSinceStylus - 20);
    } else {
        h->storedCosineSum = f->cosineSum;
        alg_updateTouchHistoryFeatures(c, f);
    }
    alg_PopulateClassificationFrameFeatures(c, f);
    const float logPaths = logOfPathCount(f);
    const bool debug = kmLogLightClassifier().isEnabled(vorn::LogLevel::Debug);
    for (int j = 0; j < f->numInRange; ++j) {
        const int i = f->inRange[j];
        KMPathSlot* s = &c->slots[f->pathIds[i]];
        const float lp = pathProbability(s, f, i, c, logPaths, debug);
        f->lightLogProbability[i] = lp;
        if (s->inRangeCount > 0.0f) s->meanLogProbability += (lp - s->meanLogProbability) / s->inRangeCount;
    }
}
