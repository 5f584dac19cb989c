// Integer square roots, the table-driven fixed-point sine and arctangent, angle
// helpers, fuzzy memberships and running statistics. All pure.
#include "KalmeraAlg.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kPi = 3.14159265358979f;
}

extern "C" {
__attribute__((visibility("default"))) extern const int16_t gSineTable[65] = {
    0,     804,   1608,  2410,  3212,  4011,  4808,  5602,  6393,  7179,  7962,  8739,  9512,
    10278, 11039, 11793, 12539, 13279, 14010, 14732, 15446, 16151, 16846, 17530, 18204, 18868,
    19519, 20159, 20787, 21403, 22005, 22594, 23170, 23731, 24279, 24811, 25329, 25832, 26319,
    26790, 27245, 27683, 28105, 28510, 28898, 29268, 29621, 29956, 30273, 30571, 30852, 31113,
    31356, 31580, 31785, 31971, 32137, 32285, 32412, 32521, 32609, 32678, 32728, 32757, 32767,
};
}

KM_EXPORT uint16_t lsqrt(uint32_t x) {
    uint64_t remainder = 0;
    uint32_t root = 0;
    for (int i = 0; i < 16; ++i) {
        remainder = (remainder << 2) | (x >> 30);
        x <<= 2;
        root <<= 1;
        const uint64_t trial = (static_cast<uint64_t>(root) << 1) | 1u;
        if (remainder >= trial) {
            remainder -= trial;
            root |= 1u;
        }
    }
    return static_cast<uint16_t>(root);
}

KM_EXPORT uint32_t rndllsqrt(uint64_t x) {
    // Floor root two bits at a time (no intermediate exceeds 64 bits, so any
    // input is safe), then round: a remainder above the root means x is nearer
    // (root + 1)^2.
    uint64_t remainder = x;
    uint64_t root = 0;
    uint64_t bit = 1ull << 62;
    while (bit > remainder) bit >>= 2;
    while (bit != 0) {
        if (remainder >= root + bit) {
            remainder -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    if (remainder > root && root < 0xFFFFFFFFull) ++root;
    return static_cast<uint32_t>(root);
}

KM_EXPORT int16_t qsin(int16_t angle) {
    int32_t a = angle;
    const int32_t sign = a < 0 ? -1 : 1;
    a = std::abs(a);
    if (a > 0x4000) a = 0x8000 - a;
    const int32_t k = a >> 8;
    const int32_t low = a & 0xFF;
    int32_t value = gSineTable[k];
    if (k < 64) value += (gSineTable[k + 1] - gSineTable[k]) * low / 256;
    return static_cast<int16_t>(sign * value);
}

KM_EXPORT int16_t qcos(int16_t angle) {
    return qsin(static_cast<int16_t>(static_cast<uint16_t>(0x4000 - static_cast<int32_t>(angle))));
}

KM_EXPORT int16_t qatan2l(int32_t y, int32_t x) {
    if (x == 0 && y == 0) return 0;
    const int64_t ay = std::llabs(static_cast<int64_t>(y));
    const int64_t lx = x;
    int64_t f;
    int64_t base;
    if (lx >= 0) {
        f = 256 * (lx - ay) / (lx + ay);
        base = 0x2000;
    } else {
        f = 256 * (lx + ay) / (ay - lx);
        base = 0x6000;
    }
    int64_t angle = base + f * (f * (f * 2047 / 256) / 256) / 256 - f * 10239 / 256;
    if (y < 0) angle = -angle;
    return static_cast<int16_t>(static_cast<uint16_t>(angle));
}

namespace {
float foldPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}
}  // namespace

KM_EXPORT float alg_AverageAngles0_180(int32_t flag, float a, float b) {
    const float diff = std::fabs(a - b);
    if (diff > 3.0f * kPi / 2.0f) {
        const float a2 = a < 0.0f ? a + 2.0f * kPi : a;
        const float b2 = b < 0.0f ? b + 2.0f * kPi : b;
        float mean = (a2 + b2) / 2.0f;
        if (mean > kPi) mean -= 2.0f * kPi;
        return mean;
    }
    if (diff > 3.0f * kPi / 4.0f && flag) {
        float mean = (foldPi(2.0f * a) + foldPi(2.0f * b)) / 4.0f;
        if (mean < 0.0f) mean += kPi;
        return mean;
    }
    if (!flag && diff > kPi / 4.0f) return a;
    return (a + b) / 2.0f;
}

KM_EXPORT float alg_AreOrientationsPerpendicular(float a, float b) {
    const float s = std::sin(a - b);
    return s * s;
}

KM_EXPORT float alg_AreOrientationsParallel(float a, float b) {
    const float s = std::sin(a - b);
    return 1.0f - s * s;
}

KM_EXPORT float alg_CalculateAngleDiff(float a, float b) { return kPi - std::fabs(std::fabs(a - b) - kPi); }

KM_EXPORT int32_t alg_UpdateAngleMemory(KMAngleMemory* memory, float x) {
    if (memory->spread > 2.5132742f) return 1;
    const float e = alg_CalculateAngleDiff(x, memory->angle[0]);
    const float f = alg_CalculateAngleDiff(x, memory->angle[1]);
    const float largest = kmMax(e, f);
    if (largest > 0.8f * kPi) {
        memory->spread = kPi;
        return 1;
    }
    if (largest > memory->spread) {
        if (e > f) {
            memory->angle[1] = x;
            memory->spread = e;
        } else {
            memory->angle[0] = x;
            memory->spread = f;
        }
    }
    return 0;
}

KM_EXPORT float wFfuzzify(float x, float lo, float hi) { return (x - lo) / (hi - lo); }
KM_EXPORT float wFfuzzifyDecreasing(float x, float lo, float hi) { return (hi - x) / (hi - lo); }

KM_EXPORT float wFfuzzifyAndClip(float x, float lo, float hi) {
    if (x <= lo) return 0.0f;
    if (x >= hi) return 1.0f;
    return (x - lo) / (hi - lo);
}

KM_EXPORT float wFfuzzifyAndClipDecreasing(float x, float lo, float hi) {
    if (x <= lo) return 1.0f;
    if (x >= hi) return 0.0f;
    return (hi - x) / (hi - lo);
}

KM_EXPORT float wFtoRepulsion(float w, float r) { return (r - 1.0f) * w + 1.0f; }

KM_EXPORT float fclip(float x, float lo, float hi) {
    if (x <= lo) return lo;
    return kmMin(x, hi);
}

KM_EXPORT float safe_lldivide(int64_t a, int64_t b) { return static_cast<float>(a) / static_cast<float>(b); }

KM_EXPORT float get_mean(const float* values, int32_t n) {
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += values[i];
    return sum / static_cast<float>(n);
}

KM_EXPORT float get_var(const float* values, int32_t n, float mean) {
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += (values[i] - mean) * (values[i] - mean);
    return sum / static_cast<float>(n);
}

KM_EXPORT float recursive_mean(float n, float mean, float x) { return mean + (x - mean) / n; }

KM_EXPORT float recursive_var(float n, float variance, float oldMean, float newMean, float x) {
    return (oldMean * oldMean + variance - newMean * newMean) + (x * x - variance - oldMean * oldMean) / n;
}
