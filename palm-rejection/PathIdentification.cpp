// Turns one frame's evidence into an identity per tracked path: drives the
// features, the clustering and the meta classifier, marks palm clusters,
// recognises a passive stylus tip and applies the per-path rules.
#include "KalmeraAlg.h"
#include "KalmeraLog.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kLnThousandth = -6.9077554f;

bool isFinger(unsigned id) { return id >= 1 && id <= 5; }
bool isHost(unsigned id) { return id >= 12 && id <= 14; }

uint8_t rectByte(int32_t v) { return v <= 0 ? 0 : (v > 255 ? 255 : static_cast<uint8_t>(v)); }

KMClassificationObserver gObserver = nullptr;
void* gObserverContext = nullptr;

}  // namespace

void kmSetClassificationObserver(KMClassificationObserver observer, void* context) {
    gObserver = observer;
    gObserverContext = context;
}

KM_EXPORT uint32_t alg_ImageRectCoveringEllipse(const KMSurfaceGeometry* g, float cx, float cy, float orientation, float a, float b) {
    const float c = std::cos(orientation), s = std::sin(orientation);
    const float ex = std::sqrt(a * a * c * c + b * b * s * s);
    const float ey = std::sqrt(a * a * s * s + b * b * c * c);
    const uint32_t rowLow = rectByte(Ypos2Brow(g, cy - ey));
    const uint32_t rowHigh = rectByte(Ypos2Brow(g, cy + ey));
    const uint32_t colLow = rectByte(Xpos2Bcol(g, cx - ex));
    const uint32_t colHigh = rectByte(Xpos2Bcol(g, cx + ex));
    return rowLow | rowHigh << 8 | colLow << 16 | colHigh << 24;
}

KM_EXPORT uint32_t alg_ExtractRectForClusterMetaEllipse(const KMClusterRecord* r, const KMSurfaceGeometry* g) {
    if (!r->flagged) return 0;
    return alg_ImageRectCoveringEllipse(g, r->meta.cx, r->meta.cy, r->meta.orientation, r->meta.major, r->meta.minor);
}

KM_EXPORT int32_t doOverlap(uint32_t a, uint32_t b) {
    const auto byte = [](uint32_t v, int i) { return (v >> (8 * i)) & 0xFFu; };
    const bool rows = byte(a, 0) <= byte(b, 1) && byte(b, 0) <= byte(a, 1);
    const bool cols = byte(a, 2) <= byte(b, 3) && byte(b, 2) <= byte(a, 3);
    return rows && cols;
}

KM_EXPORT int32_t alg_PathHasThumbEccentricity(const KMPathSlot* s, const KMPathDistinguishingLevels* l) {
    const float e = (3.0f * s->smoothed.eccentricity + s->sustained.eccentricity) / 4.0f;
    const float m = (s->smoothed.minor + s->sustained.minor) / 2.0f;
    const float f1 = (e - l->thumbEccLow) / (l->thumbEccHigh - l->thumbEccLow);
    const float f2 = wFfuzzifyAndClip(m, l->thumbMinorLow, l->thumbMinorHigh);
    return f1 + (f2 / 2.0f) * (f2 / 2.0f) > 0.3f;
}

KM_EXPORT void alg_InitializePassiveStylusFeatures(KMPassiveStylusRecord* r) {
    r->candidateId[0] = r->candidateId[1] = -1;
    r->candidateScore[0] = r->candidateScore[1] = -FLT_MAX;
    r->nearestId = -1;
    r->nearestDistance = FLT_MAX;
    r->nearestRatio = 0.0f;
    r->stylusId[0] = r->stylusId[1] = -1;
}

KM_EXPORT void alg_updatePassiveStylusMaxes(KMPassiveStylusRecord* r, int32_t id, float score) {
    if (score > r->candidateScore[0]) {
        r->candidateScore[1] = r->candidateScore[0];
        r->candidateId[1] = r->candidateId[0];
        r->candidateScore[0] = score;
        r->candidateId[0] = id;
    } else if (score > r->candidateScore[1]) {
        r->candidateScore[1] = score;
        r->candidateId[1] = id;
    }
}

KM_EXPORT float alg_calcEllipseDistance(const KMPathSlot* path, const KMPathSlot* other, float* ratio) {
    float foci[4];
    alg_CalculateEllipseFoci(other->x, other->y, other->smoothed.orientation, other->smoothed.major, other->smoothed.minor, foci);
    const float d1 = kmDistance(path->x, path->y, foci[0], foci[1]);
    const float d2 = kmDistance(path->x, path->y, foci[2], foci[3]);
    if (ratio) *ratio = kmMax(d1, d2) > 0.0f ? kmMin(d1, d2) / kmMax(d1, d2) : 1.0f;
    return (d1 + d2) / 2.0f - other->smoothed.major - path->smoothed.major;
}

KM_EXPORT void alg_findNearestPath(const KMPathCollection* c, const KMClassificationFrame* f, int32_t id, KMPassiveStylusRecord* r) {
    r->nearestId = -1;
    r->nearestDistance = FLT_MAX;
    if (id < 1 || id >= kKMPathSlots) return;
    const KMPathSlot* path = &c->slots[id];
    for (int i = 0; i < f->numActive; ++i) {
        const int other = f->pathIds[i];
        if (other == id) continue;
        float ratio = 0.0f;
        const float d = alg_calcEllipseDistance(path, &c->slots[other], &ratio);
        if (d < r->nearestDistance) {
            r->nearestDistance = d;
            r->nearestId = other;
            r->nearestRatio = ratio;
        }
    }
}

KM_EXPORT int32_t alg_isPathPassiveStylusCandidate(const KMPathSlot* s) {
    const float L = kmSmallerLargestEdge(s);
    const KMEllipse& sm = s->smoothed;
    const KMEllipse& sp = s->sustained;
    const float geoSm = std::sqrt(kmMax(sm.minor * sm.major, 0.0f));
    const float geoSp = std::sqrt(kmMax(sp.minor * sp.major, 0.0f));
    if (L > -3000.0f) {
        const bool small = (sm.eccentricity < 1.5f && sp.eccentricity < 1.5f) ||
                           (sm.eccentricity < 1.8f && sp.eccentricity < 1.8f && sm.minor < 5800.0f && sp.minor < 5800.0f && s->strength < 150);
        return sm.minor < 6600.0f && sp.minor < 6500.0f && sm.major < 10100.0f && sp.major < 9100.0f && geoSm < 7700.0f && geoSp < 7200.0f &&
               s->strength < 190 && small;
    }
    return sm.eccentricity < 1.37f && sp.eccentricity < 1.41f && sm.minor < 5600.0f && sp.minor < 5400.0f && sm.major < 7100.0f &&
           sp.major < 7200.0f && geoSm < 6300.0f && geoSp < 6200.0f && s->strength < 150;
}

KM_EXPORT int32_t alg_isPassiveStylus(const KMPathSlot* s) {
    const float L = kmSmallerLargestEdge(s);
    const float z = s->frameCount > 1 ? s->zareaNumerator : 0.0f;
    if (s->geoF1 <= 6249.222f) {
        if (L > -1269.3971f) return z <= -6.5f || s->firstStrength <= 116.5f;
        if (z > -0.5f) return s->sustained.eccentricity <= 1.1608f;
        return 0;
    }
    if (s->geoF1 <= 6583.1006f) return s->sustainedDensity < 170 && s->firstStrength > 87.5f;
    return 0;
}

KM_EXPORT void alg_IdentifyPassiveStylus(const KMPathCollection* c, KMClassificationFrame* f) {
    KMPassiveStylusRecord* r = &f->passive;
    int found = 0;
    for (int k = 0; k < 2; ++k) {
        const int id = r->candidateId[k];
        if (id < 1 || id >= kKMPathSlots) continue;
        const KMPathSlot* s = &c->slots[id];
        if (!alg_isPathPassiveStylusCandidate(s)) continue;
        alg_findNearestPath(c, f, id, r);
        if (alg_isPassiveStylus(s)) r->stylusId[found++] = id;
    }
}

KM_EXPORT void alg_ClassifyPalmsWithStylus(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t, int32_t useMeta, KMClassificationFrame* f, const uint32_t previousRects[2]) {
    // 1. The frame path list with the edge distances of each smoothed ellipse.
    bool anyOlder = false;
    for (int id = 1; id < kKMPathSlots; ++id) {
        KMPathSlot* s = &c->slots[id];
        if (s->frameCount == 0) continue;
        const int i = f->numActive++;
        f->pathIds[i] = static_cast<int8_t>(id);
        const float a = s->smoothed.major, b = s->smoothed.minor, o = s->smoothed.orientation;
        float ex = 0.0f, ey = 0.0f;
        const float co = std::cos(o), si = std::sin(o);
        if (co != 0.0f && si != 0.0f && a != 0.0f && b != 0.0f) {
            ex = std::sqrt(a * a * co * co + b * b * si * si);
            ey = std::sqrt(a * a * si * si + b * b * co * co);
        }
        s->edgeSide = g->xMargin[0] + kmMin(g->highestColumn - s->x - ex, s->x - ex - g->lowestColumn);
        s->edgeTopBottom = g->yMargin[0] + kmMin(g->highestRow - s->y - ey, s->y - ey - g->lowestRow);
        f->x[i] = s->x;
        f->y[i] = s->y;
        f->axisProduct[i] = a * b;
        f->geoRadius[i] = std::sqrt(kmMax(a * b, 0.0f));
        f->speed[i] = std::sqrt(s->smoothVx * s->smoothVx + s->smoothVy * s->smoothVy);
        if (s->frameCount > 1) anyOlder = true;
        f->shared.cos[i] = co;
        f->shared.sin[i] = si;
        double e[2][2];
        kmEllipseCovariance(co, si, a, b, e);
        f->shared.cov[i][0] = e[0][0], f->shared.cov[i][1] = e[0][1], f->shared.cov[i][2] = e[1][1];
    }
    f->shared.valid = 1;
    // 2. Stylus and classification clocks.
    if (f->numActive == 0) return;
    const int32_t stylusTime = c->stylus.timeMs;
    const int64_t sinceStylus = stylusTime >= 1 ? std::llabs(static_cast<int64_t>(t->timeMs) - stylusTime) : 30000;
    if (c->lastClassifiedSequence == -1) {
        f->framesSinceClassification = 100000;
        f->msSinceStylus = 30000;
        c->history.touchSeenK417 = 0.0f;
    } else {
        f->framesSinceClassification = t->sequence - c->lastClassifiedSequence;
        f->msSinceStylus = static_cast<int32_t>(sinceStylus > INT32_MAX ? INT32_MAX : sinceStylus);
    }
    f->stylusRecent = stylusTime >= 1 && sinceStylus < g->palm.stylusRecentMs;
    // 3. Features, clustering, cluster features.
    alg_UpdateKalmeraFeatures(c, f, &g->palm, anyOlder);
    alg_GaussianMixtureModelClustering(c, f, &g->palm);
    c->lastClassifiedSequence = t->sequence;
    alg_getClusterLevelFeatures(c, f);
    if (gObserver) gObserver(c, f, gObserverContext);
    if (!useMeta) return;
    // 4. Frame class.
    float p[3];
    alg_CalculateMetaClassifierProbabilities(p, c, f);
    int frameClass = 0;
    float best = 0.0f;
    for (int k = 0; k < 3; ++k)
        if (p[k] > best) best = p[k], frameClass = k;
    const int n = f->numInRange;
    if (frameClass == 2 && n >= 2) {
        const int palm = f->clusters[0].probMean > f->clusters[1].probMean ? 1 : 0;
        const int other = 1 - palm;
        f->clusters[palm].flagged = f->clusters[palm].palm = 1;
        KMClusterRecord* o = &f->clusters[other];
        const uint32_t rect = alg_ImageRectCoveringEllipse(g, o->meta.cx, o->meta.cy, o->meta.orientation, o->meta.major, o->meta.minor);
        bool overlap = false;
        if (o->count == 1) {
            int lastIdentity = 0;
            for (int j = 0; j < n; ++j) {
                const KMPathSlot* s = &c->slots[f->pathIds[f->inRange[j]]];
                if ((s->clusterBit ? 1 : 0) == other) lastIdentity = s->lastIdentity;
            }
            if ((lastIdentity >= 6 && lastIdentity <= 13) || f->clustsDistMin < 40000.0f) {
                for (int k = 0; k < 2 && !overlap; ++k) {
                    if (!doOverlap(rect, previousRects[k])) continue;
                    overlap = true;
                    kmLogClustering().debug("!!!!!!!!! Overlap found !!! (%d,%d) (%d,%d)  --  (%d,%d) (%d,%d)\n", rect & 0xFF, (rect >> 16) & 0xFF,
                                            (rect >> 8) & 0xFF, rect >> 24, previousRects[k] & 0xFF, (previousRects[k] >> 16) & 0xFF,
                                            (previousRects[k] >> 8) & 0xFF, previousRects[k] >> 24);
                }
            }
        }
        if (overlap) o->flagged = o->palm = 1;
        else kmLogClustering().debug("@@@@@@@@ No Overlap= @@@@@@@@@@@@\n");
    } else if (frameClass == 1) {
        for (KMClusterRecord& r : f->clusters) {
            r.flagged = 1;
            r.palm = r.count > 0;
        }
        if (c->stylusPresent && n >= 2) alg_IdentifyPassiveStylus(c, f);
    }
    for (int j = 0; j < n; ++j) {
        const KMPathSlot* s = &c->slots[f->pathIds[f->inRange[j]]];
        if ((s->stage == 3 || s->stage == 4) && s->meanLogProbability < kLnThousandth) f->clusters[s->clusterBit ? 1 : 0].flagged = 1;
    }
    for (KMClusterRecord& r : f->clusters)
        if (r.count == 0) r.flagged = 0;
}

KM_EXPORT int32_t alg_IdentifyPathsPiecemeal(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t, int32_t useMeta) {
    KMClassificationFrame frame;
    std::memset(&frame, 0, kKMFrameRecordSize);
    frame.shared.valid = 0;
    alg_InitializePassiveStylusFeatures(&frame.passive);
    alg_ClassifyPalmsWithStylus(c, g, t, useMeta, &frame, c->clusterRects);
    const vorn::Logger& log = kmLogClustering();
    for (int k = 0; k < 2; ++k) {
        c->clusterRects[k] = alg_ExtractRectForClusterMetaEllipse(&frame.clusters[k], g);
        const uint32_t r = c->clusterRects[k];
        if (frame.clusters[k].flagged)
            log.debug(k == 0 ? "A1: (%d,%d)  (%d,%d)\n" : "B2: (%d,%d)  (%d,%d)\n", r & 0xFF, (r >> 16) & 0xFF, (r >> 8) & 0xFF, r >> 24);
    }
    c->fingerCount = 0;
    c->otherFingerCount = 0;
    for (int i = 0; i < frame.numActive; ++i) {
        const int id = frame.pathIds[i];
        KMPathSlot* s = &c->slots[id];
        const unsigned u = s->identity;
        if (s->frameCount == 0 || (s->frameCount == 1 && s->touchConfirmTime != s->touchStartTime)) {
            s->identity = 0;
            s->lastIdentity = 0;
            continue;
        }
        if (isHost(u)) continue;
        const float m = s->meanLogProbability;
        uint8_t next;
        const bool stylus = useMeta && (frame.passive.stylusId[0] == id || frame.passive.stylusId[1] == id);
        const bool palmCluster = frame.clusters[s->clusterBit ? 1 : 0].palm != 0;
        if (stylus) {
            next = 4;
        } else if (useMeta && (s->stage == 3 || s->stage == 4) && (palmCluster || m < kLnThousandth)) {
            next = m < kLnThousandth ? 6 : 8;
        } else if (useMeta && s->stage >= 5 && (u == 6 || u == 8)) {
            next = static_cast<uint8_t>(u);
        } else if (alg_PathHasThumbEccentricity(s, &g->levels)) {
            next = 1;
        } else if ((u == 0 || u == 2 || u == 5) && s->largeAccumulator < 6000.0f && s->sustainedDensity <= 306 && s->peakStrength <= 152) {
            next = 2;
            ++c->fingerCount;
        } else {
            next = 3;
            ++c->otherFingerCount;
        }
        s->identity = next;
        s->lastIdentity = next;
    }
    return 1;
}

KM_EXPORT void alg_UpdateTouchHoverDetectionFlags(KMPathCollection* c) {
    uint16_t mask = 0;
    for (int id = 1; id < kKMPathSlots; ++id) {
        const KMPathSlot* s = &c->slots[id];
        if (s->frameCount < 1) continue;
        const bool first = s->frameCount == 1;
        if (first && s->touchConfirmTime != s->touchStartTime) {
            mask |= 0x0100;
            continue;
        }
        const unsigned u = s->identity;
        if (u == 6 || u == 8) mask |= 0x0001;
        if (isHost(u)) mask |= 0x0004;
        if (isFinger(u)) {
            if (first) mask |= 0x0110;
            else if (s->touchConfirmTime >= s->touchStartTime && s->releaseTime < s->touchConfirmTime) mask |= 0x0010;
            else mask |= 0x0080;
        }
        if (u == 0) mask |= 0x0100;
    }
    c->summaryMask = mask;
}

KM_EXPORT int32_t alg_InterpretPathsPiecemeal(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t) {
    alg_IdentifyPathsPiecemeal(c, g, t, 1);
    alg_UpdateTouchHoverDetectionFlags(c);
    return 1;
}

KM_EXPORT int32_t alg_isBreakingPalm(const KMPathSlot* s) { return s->stage > 4 && (s->identity == 6 || s->identity == 8); }

KM_EXPORT int32_t alg_IsSmallContact(const KMPathSlot* s) {
    const unsigned last = s->lastIdentity;
    return (last == 0 || last == 2 || last == 5) && s->largeAccumulator < 6000.0f && s->sustainedDensity <= 306 && s->peakStrength <= 152;
}

KM_EXPORT int32_t alg_PathDefinitelyHasPalmSize(const KMPathSlot* s, const KMPathDistinguishingLevels* l) {
    return s->sustained.minor > l->palmMinor && s->peakStrength > l->palmStrength;
}

KM_EXPORT int32_t alg_IsPathStuckOnSpot(const KMPathSlot* s, float radius) { return kmDistance(s->x, s->y, s->confirmX, s->confirmY) < radius; }

KM_EXPORT int32_t alg_IsPathNearBottomEdge(const KMSurfaceGeometry* g, const KMPathSlot* s, float d) { return s->y - g->lowestRow < d; }
KM_EXPORT int32_t alg_IsPathNearTopEdge(const KMSurfaceGeometry* g, const KMPathSlot* s, float d) { return g->highestRow - s->y < d; }

KM_EXPORT int32_t alg_FindNearestNeighborPathBasic(KMPathCollection* c, KMPathSlot* s, int32_t identityBelow) {
    s->nearestId = -1;
    s->nearestDistance = FLT_MAX;
    for (int id = 1; id < kKMPathSlots; ++id) {
        const KMPathSlot* o = &c->slots[id];
        if (o == s || o->frameCount == 0 || static_cast<int32_t>(o->identity) >= identityBelow) continue;
        const float d = kmDistance(s->x, s->y, o->x, o->y);
        if (d < s->nearestDistance) s->nearestDistance = d, s->nearestId = static_cast<int8_t>(id);
    }
    return s->nearestId;
}

KM_EXPORT int32_t alg_CountNonFingerPaths(const KMPathCollection* c) {
    int32_t count = 0;
    for (int id = 1; id < kKMPathSlots; ++id)
        if (c->slots[id].frameCount > 0 && !isFinger(c->slots[id].identity)) ++count;
    return count;
}
