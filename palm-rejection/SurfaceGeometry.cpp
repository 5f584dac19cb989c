// Per-family electrode geometry, position/electrode conversions, edge
// distances and the fixed parameter tables, all filled once at init.
#include "KalmeraAlg.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

struct FamilyRow {
    int family, rows, columns;
    float yExtent, xExtent, rowPitch, columnPitch, sideFactor, topBottomFactor;
};

constexpr FamilyRow kFamilies[] = {
    {24, 64, 48, 262272, 196608, 41196, 41298, 1.34f, 1.46f},
    {25, 48, 36, 196580, 147450, 41298, 41196, 1.75f, 1.33f},
    {27, 64, 48, 262272, 196608, 41097, 41115, 1.81f, 1.8f},
    {28, 52, 40, 213504, 160128, 41150, 40160, 1.93f, 1.94f},
    {29, 48, 36, 196580, 147450, 41110, 41167, 1.75f, 1.33f},
    {30, 64, 48, 262272, 196608, 41097, 41115, 1.81f, 1.8f},
    {31, 56, 40, 229998, 160878, 41070, 40220, 2.21f, 2.21f},
    {34, 40, 30, 207360, 155520, 52028, 52090, 1.89f, 1.89f},
    {35, 56, 40, 229998, 160878, 41070, 40220, 2.21f, 2.21f},
    {36, 64, 48, 262272, 196608, 41097, 41115, 1.81f, 1.8f},
};

const FamilyRow* findFamily(int family) {
    for (const FamilyRow& row : kFamilies)
        if (row.family == family) return &row;
    return nullptr;
}

float pitchOf(float numerator, float scale) { return scale > 0.0f ? numerator * 1000.0f / scale : 0.0f; }

}  // namespace

float kmRowPitch(const KMSurfaceGeometry* g) { return pitchOf(g->rowPitch, g->rowPitchScale); }
float kmColumnPitch(const KMSurfaceGeometry* g) { return pitchOf(g->columnPitch, g->columnPitchScale); }
bool kmHasGeometry(const KMSurfaceGeometry* g) { return g->rows > 0 && g->columns > 0 && kmRowPitch(g) > 0.0f && kmColumnPitch(g) > 0.0f; }

KM_EXPORT void alg_InitVaporelPlatformSpecifics(KMSurfaceGeometry* g) {
    const FamilyRow* row = findFamily(g->family);
    if (!row) return;  // unsupported family: the geometry stays zero
    g->rows = row->rows;
    g->columns = row->columns;
    g->xExtent = row->xExtent;
    g->yExtent = row->yExtent;
    g->rowPitch = row->rowPitch;
    g->rowPitchScale = 10000.0f;
    g->columnPitch = row->columnPitch;
    g->columnPitchScale = 10000.0f;
}

KM_EXPORT void alg_InitRowColXYConvert(KMSurfaceGeometry* g) {
    const FamilyRow* row = findFamily(g->family);
    g->sideEdgeFactor = row ? row->sideFactor : 1.0f;
    g->topBottomEdgeFactor = row ? row->topBottomFactor : 1.0f;
    g->rowOffset = 0;
    g->columnOffset = 0;
    const float rowPitch = kmRowPitch(g);
    const float columnPitch = kmColumnPitch(g);
    for (int i = 0; i < kKMElectrodes; ++i) {
        g->columnPositions[i] = static_cast<float>(i - 1 - g->columnOffset) * columnPitch;
        g->rowPositions[i] = static_cast<float>(i - 1 - g->rowOffset) * rowPitch;
    }
    g->xMargin[0] = g->xMargin[1] = columnPitch * 58.0f / 256.0f * g->sideEdgeFactor;
    g->yMargin[0] = g->yMargin[1] = rowPitch * 58.0f / 256.0f * g->topBottomEdgeFactor;
    const int columns = g->columns > 0 && g->columns < kKMElectrodes ? g->columns : 0;
    const int rows = g->rows > 0 && g->rows < kKMElectrodes ? g->rows : 0;
    g->highestColumn = columns ? g->columnPositions[columns] : 0.0f;
    g->lowestColumn = columns ? g->columnPositions[1] : 0.0f;
    g->highestRow = rows ? g->rowPositions[rows] : 0.0f;
    g->lowestRow = rows ? g->rowPositions[1] : 0.0f;
    if (g->palm.keepLimits == 0) {
        g->xLimits[0] = g->highestColumn + g->xMargin[0];
        g->xLimits[1] = g->lowestColumn - g->xMargin[0];
        g->yLimits[0] = g->highestRow + g->yMargin[0];
        g->yLimits[1] = g->lowestRow - g->yMargin[0];
    }
}

KM_EXPORT void alg_InitPathTrackingParams(KMPathTrackingParams* p, int32_t family) {
    (void)family;
    std::memset(p, 0, sizeof *p);
    p->confirmStrength = 23;
    p->densityHigh = 204;
    p->densityLow = 66;
    p->peakBlend = 0.4f;
    p->eccentricityFloor = 4000.0f;
    p->decayIntervalMs = 15;
}

KM_EXPORT void alg_InitPathDistinguishingLevels(KMPathDistinguishingLevels* p, int32_t family) {
    (void)family;
    std::memset(p, 0, sizeof *p);
    p->thumbMinorLow = 9300.0f;
    p->thumbMinorHigh = 13000.0f;
    p->thumbEccLow = 1.33f;
    p->thumbEccHigh = 1.88f;
    p->palmMinor = 13000.0f;
    p->palmStrength = 1024;
}

KM_EXPORT void alg_InitEdgeStraddleParams(KMEdgeStraddleParams* p, int32_t family) {
    (void)family;
    std::memset(p, 0, sizeof *p);
    p->sustainEdgeDistance = 2000.0f;
}

KM_EXPORT void alg_DeriveKalmeraParams(KMPalmRejectionParams* p) {
    *p = KMPalmRejectionParams{20, 0.05f, 40000.0f, 0.5f, 90000.0f, 0.1f, 100000.0f, 0.9f, 150000.0f, 0.01f, 120, 800, 0};
}

KM_EXPORT void alg_DeriveSurfaceAlgParams(KMSurfaceGeometry* g) {
    alg_InitPathDistinguishingLevels(&g->levels, g->family);
    alg_InitEdgeStraddleParams(&g->straddle, g->family);
    alg_DeriveKalmeraParams(&g->palm);
}

KM_EXPORT float Ypos2Erow_float(const KMSurfaceGeometry* g, float y) {
    const float pitch = kmRowPitch(g);
    return pitch > 0.0f ? static_cast<float>(g->rows - 1) - y / pitch : 0.0f;
}

KM_EXPORT float Xpos2Ecol_float(const KMSurfaceGeometry* g, float x) {
    const float pitch = kmColumnPitch(g);
    return pitch > 0.0f ? static_cast<float>(g->columns - 1) - x / pitch : 0.0f;
}

namespace {
int32_t electrodeIndex(float pos, float pitch) {
    if (!(pitch > 0.0f)) return 0;
    const float v = kmFinite(pos / pitch);
    if (v >= 1e9f) return 1000000000;
    if (v <= -1e9f) return -1000000000;
    return static_cast<int32_t>(v) + 1;
}
}  // namespace

KM_EXPORT int32_t Ypos2Brow(const KMSurfaceGeometry* g, float y) { return electrodeIndex(y, kmRowPitch(g)); }
KM_EXPORT int32_t Xpos2Bcol(const KMSurfaceGeometry* g, float x) { return electrodeIndex(x, kmColumnPitch(g)); }

KM_EXPORT float alg_ComputeMinDistToSideElectrodes(const KMSurfaceGeometry* g, int32_t scale, float x) {
    float d = kmMin(x - g->lowestColumn, g->highestColumn - x);
    if (d < 0.0f && scale && g->sideEdgeFactor != 0.0f) d /= g->sideEdgeFactor;
    return d;
}

KM_EXPORT float alg_ComputeMinDistToTopBottomElectrodes(const KMSurfaceGeometry* g, int32_t scale, float y) {
    float d = kmMin(y - g->lowestRow, g->highestRow - y);
    if (d < 0.0f && scale && g->topBottomEdgeFactor != 0.0f) d /= g->topBottomEdgeFactor;
    return d;
}

KM_EXPORT float alg_ComputeMinDistToEdges(const KMSurfaceGeometry* g, int32_t flags, float x, float y) {
    float side = FLT_MAX;
    float topBottom = FLT_MAX;
    if (flags & 0xC) {
        side = alg_ComputeMinDistToSideElectrodes(g, 1, x);
        if (flags & 0x1) side += g->xMargin[0];
    }
    if (flags & 0x30) {
        topBottom = alg_ComputeMinDistToTopBottomElectrodes(g, 1, y);
        if (flags & 0x1) topBottom += g->yMargin[0];
    }
    if (flags & 0x100) {
        if (side == FLT_MAX || topBottom == FLT_MAX) return FLT_MAX;
        return std::sqrt(side * side + topBottom * topBottom);
    }
    return kmMin(side, topBottom);
}

KM_EXPORT int32_t alg_FindSwipeEdgeType(const KMSurfaceGeometry* g, float x, float y, float vx, float vy) {
    const float side = alg_ComputeMinDistToSideElectrodes(g, 1, x);
    const float topBottom = alg_ComputeMinDistToTopBottomElectrodes(g, 1, y);
    if (side < topBottom) {
        const bool nearLowest = x - g->lowestColumn < g->highestColumn - x;
        if (vx > 0.0f && nearLowest) return 0;
        if (!nearLowest && vx <= 0.0f) return 1;
        return 4;
    }
    const bool nearLowest = y - g->lowestRow < g->highestRow - y;
    if (vy > 0.0f && nearLowest) return 3;
    if (!nearLowest && vy <= 0.0f) return 2;
    return 4;
}
