// Contact ellipse helpers and the two per-path ellipse filters: the smoothed
// ellipse (damped) and the sustained-peak ellipse (largest size, slow decay).
#include "KalmeraAlg.h"

#include <cmath>

KM_EXPORT float alg_ComputeContactEccentricity(KMEllipse* e, float floor) {
    if (e->minor > floor) e->eccentricity = e->major / e->minor;
    else if (e->major > floor) e->eccentricity = e->major / floor;
    else e->eccentricity = 1.0f;
    return e->eccentricity;
}

namespace {
int32_t toInt(float v) {
    v = kmFinite(v);
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

KM_EXPORT int32_t alg_ComputeContactDensity(float total, float major, float minor, float offset) {
    const float d = kmMax(major, minor) - offset;
    return d != 0.0f ? toInt(total * 4000.0f / d) : 0;
}

KM_EXPORT int32_t alg_ComputeContactDensityFromRadii(float total, float r1, float r2, float floor, float offset) {
    const float d = kmMax(floor, std::sqrt(kmMax(r1, floor) * kmMax(r2, floor))) - offset;
    return d != 0.0f ? toInt(total * 4000.0f / d) : 0;
}

KM_EXPORT float CovarianceToEllipseAxes(const double cov[2][2], KMEllipse* result, float scale, float floor) {
    const double t = cov[0][0] + cov[1][1];
    const double d = cov[0][0] * cov[1][1] - cov[0][1] * cov[1][0];
    const double disc = std::sqrt(kmMax(t * t - 4.0 * d, 0.0));
    if (result) {
        result->major = static_cast<float>(std::sqrt(kmMax(2.0 * (t + disc) * scale, 0.0)));
        result->minor = static_cast<float>(std::sqrt(kmMax(2.0 * (t - disc) * scale, 0.0)));
        alg_ComputeContactEccentricity(result, floor);
        result->orientation = static_cast<float>(std::atan2((t + disc) / 2.0 - cov[0][0], cov[0][1]));
    }
    return static_cast<float>(std::sqrt(kmMax(4.0 * std::sqrt(kmMax(d, 0.0)) * scale, 0.0)));
}

KM_EXPORT void alg_CalculateEllipseFoci(float cx, float cy, float orientation, float major, float minor, float foci[4]) {
    kmEllipseFoci(cx, cy, std::cos(orientation), std::sin(orientation), major, minor, foci);
}

void kmEllipseFoci(float cx, float cy, float cosine, float sine, float major, float minor, float foci[4]) {
    const float c = std::sqrt(kmMax(major * major - minor * minor, 0.0f));
    const float dx = cosine * c;
    const float dy = sine * c;
    foci[0] = cx + dx;
    foci[1] = cy + dy;
    foci[2] = cx - dx;
    foci[3] = cy - dy;
}

KM_EXPORT void alg_CalculateEllipseQuads(float cx, float cy, float orientation, float major, float minor, float quads[8]) {
    const float c = std::cos(orientation);
    const float s = std::sin(orientation);
    const float a = major / std::sqrt(2.0f);
    const float b = minor / std::sqrt(2.0f);
    const float points[8] = {cx + c * a, cy + s * a, cx - c * a, cy - s * a, cx - s * b, cy + c * b, cx + s * b, cy - c * b};
    for (int i = 0; i < 8; ++i) quads[i] = points[i];
}

KM_EXPORT float getFocusRadius(float major, float minor) {
    return major - std::sqrt(kmMax(major * major - minor * minor, 0.0f));
}

KM_EXPORT void alg_setFullEllipse(KMFullEllipse* r, const KMEllipse* e, float cx, float cy, const float foci[4], const float radii[2]) {
    r->cx = cx;
    r->cy = cy;
    r->f1x = foci[0];
    r->f1y = foci[1];
    r->f2x = foci[2];
    r->f2y = foci[3];
    r->orientation = e->orientation;
    r->major = e->major;
    r->minor = e->minor;
    r->eccentricity = e->eccentricity;
    r->focusRadius[0] = radii[0];
    r->focusRadius[1] = radii[1];
}

KM_EXPORT int32_t alg_SmoothEllipseAxes(const KMEllipse* next, KMEllipse* smoothed, int32_t takeNew, int32_t mode, float blend) {
    float x = blend;
    int32_t jumped = 0;
    if (takeNew) {
        x = 1.0f;
    } else {
        const float g = std::fabs(smoothed->major - next->major);
        if (g > 0.25f * smoothed->major) {
            x = 1.0f;
            jumped = 1;
        } else if (g > 0.125f * smoothed->major) {
            x = (blend + 1.0f) / 2.0f;
        }
    }
    const float oldEccentricity = smoothed->eccentricity;
    smoothed->major = next->major * x + smoothed->major * (1.0f - x);
    smoothed->minor = next->minor * x + smoothed->minor * (1.0f - x);
    smoothed->eccentricity = next->eccentricity * x + oldEccentricity * (1.0f - x);
    if (next->eccentricity <= 1.15f) smoothed->orientation = 1.5707964f;
    else if (oldEccentricity > 1.15f && x < 1.0f) smoothed->orientation = alg_AverageAngles0_180(mode, next->orientation, smoothed->orientation);
    else smoothed->orientation = next->orientation;
    // A jump of more than a quarter of the size marks a new contact shape.
    return takeNew || jumped;
}

KM_EXPORT void alg_SustainPeakEllipseAxes(const KMSurfaceGeometry* g, const KMEllipse* smoothed, KMEllipse* sustained, int16_t density, int16_t* peakDensity, int32_t decay, int32_t reset, float x, float y, float blend) {
    if (sustained->major <= 0.0f || sustained->minor <= 0.0f || reset) {
        *sustained = *smoothed;
        if (peakDensity) *peakDensity = density;
        return;
    }
    if (alg_ComputeMinDistToEdges(g, 0x3e, x, y) <= g->straddle.sustainEdgeDistance) return;  // frozen near an edge
    if (decay) {
        sustained->major -= 10.0f;
        sustained->minor -= 10.0f;
    }
    if (smoothed->eccentricity > sustained->eccentricity) sustained->eccentricity = blend * smoothed->eccentricity + (1.0f - blend) * sustained->eccentricity;
    if (smoothed->minor > sustained->minor) sustained->minor = blend * smoothed->minor + (1.0f - blend) * sustained->minor;
    if (smoothed->major > sustained->major) sustained->major = blend * smoothed->major + (1.0f - blend) * sustained->major;
    if (peakDensity && density > *peakDensity)
        *peakDensity = static_cast<int16_t>(blend * static_cast<float>(density) + (1.0f - blend) * static_cast<float>(*peakDensity));
    sustained->orientation = alg_AverageAngles0_180(1, smoothed->orientation, sustained->orientation);
}
