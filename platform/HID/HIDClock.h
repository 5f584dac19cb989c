// The monotonic clock of the event system: time stamps are counts of ticks, and
// the timebase (numerator / denominator) turns ticks into nanoseconds. On Linux
// a tick is one nanosecond of CLOCK_MONOTONIC (timebase 1/1).
//
//   std::uint64_t t = HIDClock::now();
//   HIDTimebase tb = HIDClock::timebase();
//
// Tests drive it from a ManualClock and may give it another timebase:
//
//   auto clock = std::make_shared<ManualClock>();
//   HIDClock::setClockForTesting(clock, {125, 3});   // ticks of 41.67 ns
//   ...
//   HIDClock::resetForTesting();
#pragma once

#include "Foundation/Clock.h"

#include <cstdint>
#include <memory>

namespace vorn {

struct HIDTimebase {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
    friend bool operator==(const HIDTimebase&, const HIDTimebase&) = default;
};

class HIDClock {
public:
    static std::uint64_t now();
    static HIDTimebase timebase();

    // Whole units of a tick count; no overflow for any count.
    static std::uint64_t ticksToNanoseconds(std::uint64_t ticks, HIDTimebase timebase);
    static std::uint64_t ticksToMicroseconds(std::uint64_t ticks, HIDTimebase timebase);
    static std::uint64_t ticksToMilliseconds(std::uint64_t ticks, HIDTimebase timebase);
    static std::uint64_t nanosecondsToTicks(std::uint64_t nanoseconds, HIDTimebase timebase);

    // Hosts that replay recorded input on a manual clock drive the event
    // system's clock from it (null: CLOCK_MONOTONIC again).
    static void useClock(std::shared_ptr<Clock> clock, HIDTimebase timebase = {});
    static void setClockForTesting(std::shared_ptr<Clock> clock, HIDTimebase timebase = {});
    static void resetForTesting();
};

}  // namespace vorn
