// The frame clock and the per-path tracking: position, velocity, strength,
// smoothed and sustained-peak ellipses, touch times, extrema.
#include "KalmeraAlg.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kTrackedFirst = 1;

int32_t clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float strengthRate(int32_t difference, int32_t interval) {
    // A non-positive interval (repeated or reordered frames) gives no rate.
    return interval > 0 ? static_cast<float>(difference) * 120.0f / static_cast<float>(interval) : 0.0f;
}



}  // namespace

// Far beyond any surface (a kilometre) but small enough that squares and
// products of host values stay finite in float.
float kmFinite(float v) {
    if (std::isnan(v)) return 0.0f;
    if (v > 1e9f) return 1e9f;
    if (v < -1e9f) return -1e9f;
    return v;
}

int16_t kmSaturate16(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

KM_EXPORT void alg_InitTimeState(KMTimeState* t, int32_t rate) {
    std::memset(t, 0, sizeof *t);
    t->nominalInterval = rate != 0 ? 12000 / rate : 0;
    t->frameInterval = t->nominalInterval;
}

KM_EXPORT void alg_UpdateTimeState(KMTimeState* t, uint8_t sequence, uint32_t timeMs) {
    t->previousSequence = t->sequence;
    t->sequence = sequence;
    t->sequenceDifference = t->sequence - t->previousSequence;
    t->previousTimeMs = t->timeMs;
    t->timeMs = static_cast<int32_t>(timeMs);
    const int64_t advanced = static_cast<int64_t>(t->timeMs) - t->previousTimeMs;
    if (t->previousSequence != 0 && advanced > 2) t->frameInterval = clamp32(12 * advanced);
    else t->frameInterval = clamp32(static_cast<int64_t>(t->nominalInterval) * t->sequenceDifference);
}

KM_EXPORT void alg_InitPathCollection(KMPathCollection* c) {
    std::memset(c, 0, sizeof *c);
    for (int i = 0; i < kKMPathSlots; ++i) {
        c->slots[i].index = static_cast<int8_t>(i);
        c->slots[i].absentFrames = 5000;
        c->slots[i].nearestId = -1;
    }
    c->lastClassifiedSequence = -1;
}

KM_EXPORT void alg_UpdateCartesianSpeed(KMPathSlot* s) {
    s->speed = std::sqrt(s->vx * s->vx + s->vy * s->vy);
    s->direction = std::atan2(s->vy / 256.0f, s->vx / 256.0f);
}

KM_EXPORT void alg_ConcludePathTrajectory(KMPathSlot* s, int32_t interval) {
    s->prevSpeed = s->speed;
    s->prevX = s->x;
    s->prevY = s->y;
    s->strength = 0;
    s->density = 0;
    s->spare = 0;
    s->strengthRate = strengthRate(-s->prevStrength, interval);
    s->vx = 0.0f;
    s->vy = 0.0f;
    alg_UpdateCartesianSpeed(s);
}

KM_EXPORT float alg_GetPathMotionRange(const KMPathSlot* s) {
    const float dx = s->boxMaxX - s->boxMinX;
    const float dy = s->boxMaxY - s->boxMinY;
    return std::sqrt(dx * dx + dy * dy);
}

KM_EXPORT void alg_ClearPathsInStagesBitmaps(KMPathCollection* c) {
    c->startedBits = c->confirmedBits = c->newPeakBits = c->releasedBits = c->liftedBits = 0;
}

KM_EXPORT void alg_ConcludePathStageTransitions(KMPathCollection* c, KMPathSlot* s, const KMTimeState* t, int32_t index) {
    if (index < 0 || index >= kKMPathSlots) return;
    const uint32_t bit = 1u << index;
    if (s->touchStartTime <= s->touchConfirmTime && s->releaseTime < s->touchConfirmTime) {
        c->releasedBits |= bit;
        s->releaseTime = t->timeMs;
    }
    if (s->liftTime <= s->touchStartTime) {
        c->liftedBits |= bit;
        s->liftTime = t->timeMs;
    }
}

namespace {

void confirmTest(KMPathCollection* c, KMPathSlot* s, const KMSurfaceGeometry* g, const KMTimeState* t, uint32_t bit) {
    const KMPathTrackingParams& p = g->tracking;
    if (s->strength < p.confirmStrength) return;
    if (s->density < p.densityLow) {
        const int32_t least = (p.densityHigh + 256) / 2 * p.densityLow / 256;
        if (!(c->summaryMask & 0x0010) || s->identity < 1 || s->identity > 5 || s->density < least) return;
    }
    s->touchConfirmTime = t->timeMs;
    c->confirmedBits |= bit;
    s->confirmX = s->x;
    s->confirmY = s->y;
}

}  // namespace

KM_EXPORT void alg_UpdatePathCollectionAndExtrema(KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t) {
    const KMPathTrackingParams& p = g->tracking;
    c->decayThisFrame = 0;
    if (p.decayIntervalMs != 0 && static_cast<int64_t>(t->timeMs) - c->lastDecayTime > p.decayIntervalMs) {
        c->decayThisFrame = 1;
        c->lastDecayTime = t->timeMs;
    }
    const bool anyTouchingBefore = c->touchingCount > 0;
    c->previousTouchingCount = c->touchingCount;
    c->previousStrengthSum = c->strengthSum;
    c->previousStage34Count = c->stage34Count;
    c->touchingCount = 0;
    c->strengthSum = 0.0f;
    c->stage34Count = 0;
    c->changedCount = 0;
    c->confirmedCount = 0;
    c->secondFrameCount = 0;
    alg_ClearPathsInStagesBitmaps(c);

    for (int i = kTrackedFirst; i < kKMPathSlots; ++i) {
        KMPathSlot* s = &c->slots[i];
        const uint32_t bit = 1u << i;
        if (s->strength <= 0 || s->frameCount == 0) {
            if (s->absentFrames == 1) {
                alg_ConcludePathStageTransitions(c, s, t, i);
                s->smoothed.major = 0.0f;
                s->smoothed.minor = 0.0f;
                ++c->changedCount;
            }
            continue;
        }
        ++c->touchingCount;
        c->strengthSum += s->strength;
        const bool first = s->frameCount == 1;
        const bool reset = first || s->takeNew;
        if (reset) {
            s->sustained = KMEllipse{s->sustained.orientation, 0.0f, 0.0f, 1.0f};
            s->sustainedDensity = 0;
            s->peakStrength = 0;
            s->boxMaxX = s->boxMinX = s->x;
            s->boxMaxY = s->boxMinY = s->y;
            s->largeAccumulator = 0.0f;
            if (first) {
                s->startX = s->confirmX = s->x;
                s->startY = s->confirmY = s->y;
            }
        }
        if (s->strength > s->peakStrength || reset) {
            c->newPeakBits |= bit;
            s->peakStrength = s->strength;
        }
        alg_SustainPeakEllipseAxes(g, &s->smoothed, &s->sustained, s->density, &s->sustainedDensity, c->decayThisFrame, 0, s->x, s->y, p.peakBlend);
        s->boxMaxX = kmMax(s->boxMaxX, s->x);
        s->boxMaxY = kmMax(s->boxMaxY, s->y);
        s->boxMinX = kmMin(s->boxMinX, s->x);
        s->boxMinY = kmMin(s->boxMinY, s->y);
        if (s->smoothed.major > 6600.0f) s->largeAccumulator += s->smoothed.major - 6600.0f;
        s->largeAccumulator = kmMax(s->largeAccumulator - 100.0f, 0.0f);

        if (first) {
            c->startedBits |= bit;
            s->touchStartTime = t->timeMs;
            if (!anyTouchingBefore) confirmTest(c, s, g, t, bit);
        } else if (s->touchConfirmTime <= s->releaseTime) {
            confirmTest(c, s, g, t, bit);
        } else if (s->density < p.densityHigh * p.densityLow / 256 && s->strength < s->prevStrength) {
            s->releaseTime = t->timeMs;
            c->releasedBits |= bit;
        }
        if (first) ++c->changedCount;
        if (s->frameCount > 1 || s->touchConfirmTime == s->touchStartTime) ++c->confirmedCount;
        if (s->frameCount == 2) ++c->secondFrameCount;
        if (s->stage == 3 || s->stage == 4) ++c->stage34Count;
    }
}

KM_EXPORT void alg_ReconstructPathTrajectories(const uint8_t* contacts, int32_t count, uint32_t flags, KMPathCollection* c, const KMSurfaceGeometry* g, const KMTimeState* t) {
    for (int i = kTrackedFirst; i < kKMPathSlots; ++i) c->slots[i].presence = 0;
    uint32_t seen = 0;
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t* r = contacts + static_cast<size_t>(k) * 48;
        const uint8_t id = r[0];
        if (id >= kKMPathSlots) continue;  // no slot for it
        if (seen & (1u << id)) continue;   // a repeated path id: the first record counts
        seen |= 1u << id;
        KMPathSlot* s = &c->slots[id];
        const float strength = kmFinite(kmReadF32(r + 32));
        const float x = kmFinite(kmReadF32(r + 4));
        const float y = kmFinite(kmReadF32(r + 8));
        if (!(strength > 0.0f)) {
            // Not touching: only the position is kept.
            s->x = x;
            s->y = y;
            continue;
        }
        s->presence = static_cast<uint8_t>(k + 2 < 255 ? k + 2 : 255);
        const bool first = s->frameCount == 0;
        s->frameCount = s->frameCount < INT32_MAX ? s->frameCount + 1 : s->frameCount;
        if (first) {
            s->strength = s->density = 0;
            s->vx = s->vy = 0.0f;
            s->strengthRate = 0.0f;
        } else {
            s->prevX = s->x;
            s->prevY = s->y;
            s->prevStrength = s->strength;
        }
        s->x = x;
        s->y = y;
        s->vx = kmFinite(kmReadF32(r + 12)) * 256.0f / 1000.0f;
        s->vy = kmFinite(kmReadF32(r + 16)) * 256.0f / 1000.0f;
        alg_UpdateCartesianSpeed(s);
        s->strength = kmSaturate16(strength * 256.0f);
        s->density = kmSaturate16(kmReadF32(r + 36) * 256.0f);
        s->strengthRate = strengthRate(s->strength - s->prevStrength, t->frameInterval);
        KMEllipse e{kmFinite(kmReadF32(r + 28)), std::fabs(kmFinite(kmReadF32(r + 20))), std::fabs(kmFinite(kmReadF32(r + 24))), 1.0f};
        alg_ComputeContactEccentricity(&e, g->tracking.eccentricityFloor);
        s->takeNew = 0;
        if (first) {
            s->prevStrength = s->strength;
            s->prevDensity = s->density;
            s->peakDensity = s->density;
            s->smoothed = e;
        } else if (flags & 0x04000000u) {
            s->smoothed = e;
        } else {
            s->takeNew = static_cast<uint8_t>(alg_SmoothEllipseAxes(&e, &s->smoothed, 0, 1, g->tracking.peakBlend));
        }
        if (s->density > s->peakDensity) s->peakDensity = s->density;
    }
    for (int i = kTrackedFirst; i < kKMPathSlots; ++i) {
        KMPathSlot* s = &c->slots[i];
        if (s->presence == 0) {
            if (s->absentFrames < INT32_MAX) ++s->absentFrames;
            if (s->frameCount != 0) {
                alg_ConcludePathTrajectory(s, t->frameInterval);
                s->frameCount = 0;
            }
        } else {
            s->absentFrames = 0;
        }
    }
    alg_UpdatePathCollectionAndExtrema(c, g, t);
}

KM_EXPORT void alg_LoadPathsFromLumbrelHost(const uint8_t* payload, KMStylusBlock* b) {
    b->x = kmFinite(kmReadF32(payload + 8));
    b->y = kmFinite(kmReadF32(payload + 12));
    b->azimuth = kmFinite(kmReadF32(payload + 16));
    b->tilt = kmFinite(kmReadF32(payload + 20));
    b->timeMs = static_cast<int32_t>(kmReadU32(payload + 24));
    b->scratch[0] = b->scratch[1] = b->scratch[2] = 0.0f;
}
