// The frame-level classifier: from the touch history, the frame features and
// the two clusters it gives p0 (fingers only), p1 (palms only) and p2 (palm
// and fingers).
#include "KalmeraAlg.h"
#include "KalmeraLog.h"

#include <cmath>

namespace {

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Cluster order: the cluster with the smaller mean log-probability first.
bool swapped(const KMClassificationFrame* f) { return f->clusters[1].probMean < f->clusters[0].probMean; }

float decayedTouchSeen(const KMPathCollection* c) {
    float seen = c->history.touchSeenK417;
    if (c->history.twoPathCounter >= 6) seen *= std::exp(-0.4f * static_cast<float>(c->history.twoPathCounter - 5));
    return seen;
}

int frameFeatures(const KMPathCollection* c, const KMClassificationFrame* f, float* out, float touchSeen) {
    const KMTouchHistory* h = &c->history;
    out[0] = h->geoAr;
    out[1] = h->geoMean;
    out[2] = (h->geoMean + 1.0f) / (h->geoAr + 1.0f);
    out[3] = f->geoVar;
    out[4] = f->geoRatioAll;
    out[5] = touchSeen;
    out[6] = f->frameMinorRatio;
    out[7] = f->spZdenMean;
    out[8] = f->dist2EdgeMean;
    out[9] = f->spZdenStd;
    out[10] = f->speedStd;
    return 11;
}

int distanceFeatures(const KMClassificationFrame* f, float* out, float distMin) {
    const bool swap = swapped(f);
    out[0] = distMin;
    out[1] = swap ? f->clustsD10 : f->clustsD01;
    out[2] = swap ? f->clustsD01 : f->clustsD10;
    out[3] = f->clustsDist;
    out[4] = f->clustsDistMax;
    out[5] = swap ? f->clust1LogGeo : f->clust0LogGeo;
    out[6] = swap ? f->clust0LogGeo : f->clust1LogGeo;
    out[7] = f->clustsLogGeo;
    return 8;
}

}  // namespace

int kmMetaFeatures2(const KMPathCollection* c, const KMClassificationFrame* f, float* out) {
    int k = frameFeatures(c, f, out, decayedTouchSeen(c));
    out[k++] = f->probMean2Path;
    out[k++] = f->probStd2Path;
    out[k++] = f->geoRatio;
    k += distanceFeatures(f, out + k, f->clustsDistMin);
    for (int i = 0; i < k; ++i) out[i] = finite(out[i]);
    return k;
}

int kmMetaFeatures3(const KMPathCollection* c, const KMClassificationFrame* f, float* out) {
    int k = frameFeatures(c, f, out, c->history.touchSeenK417);
    out[k++] = f->dist2EdgeStd;
    const bool swap = swapped(f);
    for (int n = 0; n < 2; ++n) {
        const KMClusterRecord& r = f->clusters[(n == 0) != swap ? 0 : 1];
        const float values[8] = {r.probMean, r.probStd, r.metaDensity, r.metaEccentricity, r.geoMaxSubMin, r.perpendScore, r.perpendStd, r.kurtosis};
        for (float v : values) out[k++] = v;
    }
    k += distanceFeatures(f, out + k, kmMin(f->clustsDistMin, 200000.0f));
    for (int i = 0; i < k; ++i) out[i] = finite(out[i]);
    return k;
}

const char* kmSummaryFormat(const float p[3]) {
    if (p[2] > 0.3f) return "######## PF--> Log prob for classes: [%.2f\t%.2f\t%.2f]\n";
    if (3.0f * p[2] > p[1]) return "$$$$$$$$ PF--> Log prob for classes: [%.2f\t%.2f\t%.2f]\n";
    if (p[0] > p[1]) return ">>>>>>>> F --> Log prob for classes: [%.2f\t%.2f\t%.2f]\n";
    return "Log prob for classes: [%.2f\t%.2f\t%.2f]\n";
}

KM_EXPORT void normalizeMultiClassifierProbabilities(float p[3]) {
    const float sum = p[0] + p[1] + p[2];
    if (sum > 0.0f)
        for (int i = 0; i < 3; ++i) p[i] /= sum;
}

namespace {

void logistic3(const float* x, int n, const float (*w)[kKMMetaFeatures3], const float* b, float p[3]) {
    for (int k = 0; k < 3; ++k) {
        float z = b[k];
        for (int i = 0; i < n; ++i) z += w[k][i] * x[i];
        p[k] = 1.0f / (1.0f + std::exp(-finite(z)));
    }
    normalizeMultiClassifierProbabilities(p);
}

}  // namespace

KM_EXPORT void alg_CalculateMetaClassifierProbabilities(float p[3], const KMPathCollection* c, const KMClassificationFrame* f) {
    const int n = f->numInRange;
    p[0] = p[1] = p[2] = 0.0f;
    if (n <= 0) return;
    const vorn::Logger& meta = kmLogMetaClassifier();
    const bool debug = meta.isEnabled(vorn::LogLevel::Debug);
    const KMTouchHistory* h = &c->history;
    const float meanAr = (h->geoMean + 1.0f) / (h->geoAr + 1.0f);
    float boost;
    if (n == 1) {
        const int i = f->inRange[0];
        const KMPathSlot* s = &c->slots[f->pathIds[i]];
        const float L = kmMin(s->largestSideDist, s->largestTopBottomDist);
        const float edgeScore = kmMin(L + 1000.0f, 0.0f) * s->sustained.minor;
        const float z = -8.600054f + 2.1757705f * f->cosineMean[i] + 4.1759973f * f->frameMinorRatio + 2.2905736f * h->touchSeenK417 +
                        4.4359956e-9f * f->geoVar + 0.00032285342f * h->geoAr + 0.0005191416f * h->geoMean - 1.5238005f * meanAr -
                        3.886168f * f->geoRatioAll - 0.009980782f * f->spZdenMean - 1.869028f * s->meanLogProbability -
                        1.2277478e-7f * edgeScore;
        p[0] = 1.0f / (1.0f + std::exp(finite(z)));
        p[1] = 1.0f - p[0];
        p[2] = 0.0f;
        boost = 3.0f;
        if (debug)
            meta.debug("Meta class features:\ngeo_ar: %f \nallellipse_geo_mean: %f \n mean/ar: %f \nallellipse_geo_var: %f\nallellipse_geo_ratio: %f\n"
                       "touch_seen_k417: %f\nframe_minor_ratio: %f\nsp_zden_mean: %f\nprob_mean: %f\nk417_cosine_mean[0]: %f\n"
                       "dist2edge_score: %f\nLog prob for classes: [%f\t%f\t%f]\n\n",
                       h->geoAr, h->geoMean, meanAr, f->geoVar, f->geoRatioAll, h->touchSeenK417, f->frameMinorRatio, f->spZdenMean,
                       s->meanLogProbability, f->cosineMean[i], edgeScore, p[0], p[1], p[2]);
    } else if (n == 2) {
        static constexpr float kBias[3] = {-31.356493f, -21.007471f, -168.21167f};
        float x[kKMMetaFeatures2];
        kmMetaFeatures2(c, f, x);
        for (int k = 0; k < 3; ++k) {
            float z = kBias[k];
            for (int i = 0; i < kKMMetaFeatures2; ++i) z += kKMMeta2Weights[k][i] * x[i];
            p[k] = 1.0f / (1.0f + std::exp(-finite(z)));
        }
        normalizeMultiClassifierProbabilities(p);
        boost = 2.5f;
        if (debug)
            meta.debug("Meta class features:\ngeo_ar: %f \nallellipse_geo_mean: %f \n mean/ar: %f \nallellipse_geo_var: %f\nallellipse_geo_ratio: %f\n"
                       "touch_seen_k417: %f\nframe_minor_ratio: %f\nsp_zden_mean: %f\ndist2edge_mean: %f\nsp_zden_std: %f\nspeed_std: %f\n"
                       "prob_mean_2path: %f\nprob_std_2path: %f\ngeo_ratio: %f\nclusts_dist_min: %f\nclusts_d01: %f\nclusts_d10: %f\n"
                       "clusts_dist: %f\nclusts_dist_max: %f\nclust0_loggeo: %f\nclust1_loggeo: %f\nclusts_loggeo: %f\n"
                       "Log prob for classes: [%f\t%f\t%f]\n\n",
                       x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11], x[12], x[13], x[14], x[15], x[16], x[17],
                       x[18], x[19], x[20], x[21], p[0], p[1], p[2]);
    } else {
        static constexpr float kBias[3] = {31.743816f, 49.112106f, -90.00558f};
        float x[kKMMetaFeatures3];
        kmMetaFeatures3(c, f, x);
        logistic3(x, kKMMetaFeatures3, kKMMeta3Weights, kBias, p);
        boost = 2.0f;
        if (debug) {
            meta.debug("cf->k417gap: %d\n,cf->gap: %d\nMeta class features:\n", f->msSinceStylus, f->framesSinceClassification);
            for (int i = 0; i < kKMMetaFeatures3; ++i) meta.debug("%d: %f\n", i, x[i]);
            meta.debug("Log prob for classes: [%f\t%f\t%f]\n\n", p[0], p[1], p[2]);
        }
    }
    if (n >= 2)
        kmLogClustering().debug("dmin=%f\t dmax=%f\t d01=%f\t d10=%f\t dist=%f\t \n", f->clustsDistMin, f->clustsDistMax, f->clustsD01,
                                f->clustsD10, f->clustsDist);
    if (h->touchSeenK417 < 1e-7f) p[0] *= boost;
    const vorn::Logger& summary = kmLogSummary();
    if (summary.isEnabled(vorn::LogLevel::Debug)) summary.debug(kmSummaryFormat(p), p[0], p[1], p[2]);
}
