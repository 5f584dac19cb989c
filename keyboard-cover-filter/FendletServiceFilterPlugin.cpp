// The exports of the plug-in file: its identification, the factory the event
// host calls to reach the principal class, and the C entry points of the
// filter's log handles, the internal-build switch and the velocity cosines.
// Nothing else leaves the object: the filter is built with hidden visibility
// and the platform libraries are linked in privately.
#include "FendletLogging.h"
#include "FendletServiceFilter.h"
#include "HIDPathStates.h"

#include <span>

#define FENDLET_EXPORT extern "C" __attribute__((visibility("default")))

#include "HID/HIDServiceFilterClass.h"

namespace {

bool matchService(const std::shared_ptr<vorn::HIDEventService>& service, const vorn::Dictionary& options,
                  std::int64_t* score) {
    return fendlet::FendletServiceFilter::matchService(service, options, score);
}

std::shared_ptr<vorn::HIDServiceFilter> create(const std::shared_ptr<vorn::HIDEventService>& service) {
    return fendlet::FendletServiceFilter::make(service);
}

constexpr vorn::HIDServiceFilterClass kFilterClass{vorn::kHIDServiceFilterInterfaceVersion, "FendletServiceFilter",
                                                   &matchService, &create};

}  // namespace

FENDLET_EXPORT const char FendletServiceFilterVersionString[] =
    "@(#)PROGRAM:FendletServiceFilter  PROJECT:FendletServiceFilter-19\n";
FENDLET_EXPORT const double FendletServiceFilterVersionNumber = 19.0;

FENDLET_EXPORT const vorn::HIDServiceFilterClass* FendletServiceFilterFactory() {
    return &kFilterClass;
}

// The log handles of the categories "ServiceFilter" and "ServiceFilterVerbose".
FENDLET_EXPORT const vorn::Logger* LoggingServiceFilter(void) { return &fendlet::LoggingServiceFilter(); }
FENDLET_EXPORT const vorn::Logger* LoggingServiceFilterVerbose(void) { return &fendlet::LoggingServiceFilterVerbose(); }

// Whether the device runs an internal build (asked once, then cached).
FENDLET_EXPORT bool _isInternalBuild(void) { return fendlet::isInternalBuild(); }

// The cosines between each pair (i < j) of `count` velocities, pair by pair, at
// most `capacity` of them into `cosines`; answers how many were written.
FENDLET_EXPORT std::size_t getCosineThetas(const fendlet::HIDPoint* velocities, std::size_t count, float* cosines,
                                           std::size_t capacity) {
    if (!velocities || !cosines) return 0;
    return fendlet::getCosineThetas(std::span<const fendlet::HIDPoint>(velocities, count),
                                    std::span<float>(cosines, capacity));
}
