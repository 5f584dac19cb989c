// Conversions of the frame pipeline that must hold for any input: tick
// differences to whole milliseconds and real values to integers never
// overflow, and NaN reads as 0.
#pragma once

#include "HID/HIDClock.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace fendlet {

// A tick difference held in a double, truncated to whole ticks (negative and
// NaN give 0), in whole milliseconds of the timebase.
inline std::uint64_t ticksToWholeMilliseconds(double ticks, vorn::HIDTimebase timebase) {
    if (!(ticks > 0)) return 0;
    std::uint64_t whole = ticks >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                           : static_cast<std::uint64_t>(ticks);
    return vorn::HIDClock::ticksToMilliseconds(whole, timebase);
}

// Truncation toward zero to a 32-bit integer, saturated, NaN as 0.
inline std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline std::int32_t saturatingIncrement(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

}  // namespace fendlet
