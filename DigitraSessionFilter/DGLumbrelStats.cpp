#include "DGLumbrelStats.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"
#include "DGStatsReporting.h"
#include "DGTessikDelegate.h"

#include "HID/HIDClock.h"

#include <algorithm>

namespace digitra {

DGLumbrelStats::DGLumbrelStats(QueueRef reportQueue) : reportQueue_(std::move(reportQueue)) {
    addValueToScalarKey(std::string(kDGStatsPrefix) + ".LumbrelConnectionCount", 1);
}

DGLumbrelStats::~DGLumbrelStats() { flush(); }

std::uint64_t DGLumbrelStats::machTimeToMs(std::uint64_t ticks) {
    static const vorn::HIDTimebase tb = vorn::HIDClock::timebase();
    const std::uint64_t denom = tb.denom ? tb.denom : 1;
    return ticks / denom * tb.numer / 1000000;
}

EventRef DGLumbrelStats::filter(const ServiceRef& service, EventRef event) {
    if (!event) return event;
    if (isHand(event.get())) {
        for (const auto& child : event->children()) {
            if (isHand(child.get())) filter(service, child);
            else if (isStylus(child.get())) stylusEvent(*child);
        }
    } else if (isStylus(event.get())) {
        stylusEvent(*event);
    } else if (isForceEvent(event.get())) {
        forceEvent(*event);
    }
    return event;
}

void DGLumbrelStats::stylusEvent(const vorn::HIDEvent& event) {
    const std::uint64_t t = machTimeToMs(event.timestamp());
    if (lastStylus_ == 0) {
        lastStylus_ = t;
        return;
    }
    const auto delta = static_cast<std::int64_t>(t - lastStylus_);
    lastStylus_ = t;
    // Corrected copies come back with older stamps: only forward gaps count.
    if (delta >= 0 && delta <= touchGapLimit_) touchTime_ += static_cast<std::uint64_t>(delta);
}

void DGLumbrelStats::forceEvent(const vorn::HIDEvent& event) {
    const std::uint64_t t = machTimeToMs(event.timestamp());
    if (lastForce_ == 0) {
        lastForce_ = t;
        return;
    }
    const auto delta = static_cast<std::int64_t>(t - lastForce_);
    lastForce_ = t;
    if (delta < 0 || delta > forceGapLimit_) return;
    forceTime_ += static_cast<std::uint64_t>(delta);
    if (forceTime_ > forceTimeReportLimit_) flush();
}

void DGLumbrelStats::flush() {
    const double ratio =
        forceTime_ == 0 ? 0.0 : std::min(static_cast<double>(touchTime_) / static_cast<double>(forceTime_), 0.99);
    const std::string prefix = kDGStatsPrefix;
    pushValueToDistributionKey(prefix + ".AggregatedTouchTime", static_cast<double>(touchTime_ / 1000));
    pushValueToDistributionKey(prefix + ".AggregatedForceTime", static_cast<double>(forceTime_ / 1000));
    pushValueToDistributionKey(prefix + ".TouchForceTimeRatio", ratio);
    touchTime_ = 0;
    forceTime_ = 0;
}

void DGLumbrelStats::addValueToScalarKey(const std::string& key, std::int64_t value) {
    digitra::addValueToScalarKey(reportQueue_, DGLoggingLumbrelStats(), key, value);
}

void DGLumbrelStats::pushValueToDistributionKey(const std::string& key, double value) {
    digitra::pushValueToDistributionKey(reportQueue_, DGLoggingLumbrelStats(), key, value);
}

}  // namespace digitra
