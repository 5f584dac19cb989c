// A point in time as seconds since the reference date 2001-01-01 00:00:00 UTC,
// the platform's date representation. Dates are values; comparisons are exact.
#pragma once

#include <compare>
#include <string>

namespace vorn {

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double kReferenceDateUnixOffset = 978307200.0;

    static Date now();  // wall clock (the system clock); timers never use it
    static Date fromUnixTime(double seconds) { return Date(seconds - kReferenceDateUnixOffset); }
    static constexpr Date distantPast() { return Date(-63114076800.0); }   // year 0001
    static constexpr Date distantFuture() { return Date(63113904000.0); }  // year 4001

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    double timeIntervalSince1970() const { return seconds_ + kReferenceDateUnixOffset; }
    constexpr double timeIntervalSinceDate(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    // ISO 8601 in UTC, e.g. "2026-12-21T13:07:25Z" (fractions kept to milliseconds).
    std::string description() const;

    constexpr auto operator<=>(const Date&) const = default;

private:
    double seconds_ = 0.0;
};

}  // namespace vorn
