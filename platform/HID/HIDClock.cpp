#include "HID/HIDClock.h"

#include "Foundation/Immortal.h"

#include <ctime>
#include <limits>
#include <mutex>

namespace vorn {

namespace {

// Products of a tick count and a timebase need 96 bits.
__extension__ typedef unsigned __int128 Wide;

struct ClockState {
    std::mutex mutex;
    std::shared_ptr<Clock> clock;  // null: CLOCK_MONOTONIC
    HIDTimebase timebase;
};

ClockState& state() {
    static Immortal<ClockState> s;  // read during static destruction too
    return s.value;
}

std::uint64_t saturate(Wide v) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    return v > max ? max : static_cast<std::uint64_t>(v);
}

std::uint64_t scale(std::uint64_t ticks, HIDTimebase tb, std::uint64_t divisor) {
    Wide denom = static_cast<Wide>(tb.denom ? tb.denom : 1) * divisor;
    return saturate(static_cast<Wide>(ticks) * tb.numer / denom);
}

}  // namespace

std::uint64_t HIDClock::now() {
    std::shared_ptr<Clock> clock;
    HIDTimebase tb;
    {
        std::lock_guard lock(state().mutex);
        clock = state().clock;
        tb = state().timebase;
    }
    if (clock) {
        double seconds = clock->now();
        if (!(seconds > 0)) return 0;
        double ns = seconds * 1e9;
        if (ns >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
        return nanosecondsToTicks(static_cast<std::uint64_t>(ns), tb);
    }
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

HIDTimebase HIDClock::timebase() {
    std::lock_guard lock(state().mutex);
    return state().timebase;
}

std::uint64_t HIDClock::ticksToNanoseconds(std::uint64_t ticks, HIDTimebase tb) { return scale(ticks, tb, 1); }
std::uint64_t HIDClock::ticksToMicroseconds(std::uint64_t ticks, HIDTimebase tb) { return scale(ticks, tb, 1000); }
std::uint64_t HIDClock::ticksToMilliseconds(std::uint64_t ticks, HIDTimebase tb) { return scale(ticks, tb, 1000000); }

std::uint64_t HIDClock::nanosecondsToTicks(std::uint64_t nanoseconds, HIDTimebase tb) {
    if (tb.numer == 0) return 0;
    return saturate(static_cast<Wide>(nanoseconds) * (tb.denom ? tb.denom : 1) / tb.numer);
}

void HIDClock::useClock(std::shared_ptr<Clock> clock, HIDTimebase timebase) {
    setClockForTesting(std::move(clock), timebase);
}

void HIDClock::setClockForTesting(std::shared_ptr<Clock> clock, HIDTimebase timebase) {
    std::lock_guard lock(state().mutex);
    state().clock = std::move(clock);
    state().timebase = timebase;
}

void HIDClock::resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().clock.reset();
    state().timebase = {};
}

}  // namespace vorn
