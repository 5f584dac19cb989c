// The small records of the keyboard-cover filter: positions and velocities
// (HIDPoint) and hand motion (HIDMotionVector), in surface units of a tenth of
// a millimetre.
#pragma once

#include <cmath>

namespace fendlet {

struct HIDPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const HIDPoint&, const HIDPoint&) = default;
};

inline HIDPoint operator+(HIDPoint a, HIDPoint b) { return {a.x + b.x, a.y + b.y}; }
inline HIDPoint operator-(HIDPoint a, HIDPoint b) { return {a.x - b.x, a.y - b.y}; }
inline float length(HIDPoint p) { return std::sqrt(p.x * p.x + p.y * p.y); }

struct HIDMotionVector {
    float x = 0;
    float y = 0;
    float scale = 0;
    float rotate = 0;
    friend bool operator==(const HIDMotionVector&, const HIDMotionVector&) = default;
};

}  // namespace fendlet
