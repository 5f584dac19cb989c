#include "DGLumbrelPathStats.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"
#include "DGStatsReporting.h"

#include "Analytics/AggregateCounters.h"

#include <cmath>

namespace digitra {

namespace {
const DGHIDEventPath* firstStylusPath(const DGPathSet& paths) {
    for (const auto* p : paths)
        if (p->isLumbrelPath()) return p;
    return nullptr;
}
}  // namespace

std::shared_ptr<DGLumbrelPathStats> DGLumbrelPathStats::statsWithQueue(QueueRef queue) {
    return std::make_shared<DGLumbrelPathStats>(std::move(queue));
}

DGLumbrelPathStats::DGLumbrelPathStats(QueueRef queue) : queue_(std::move(queue)) {
    pressure_.name("LumbrelPressure");
    attitude_.name("LumbrelAttitude");
}

DGLumbrelPathStats::~DGLumbrelPathStats() { _flush(); }

std::uint64_t DGLumbrelPathStats::now() { return nowMicrosec() / 1000000; }

double DGLumbrelPathStats::coarsenPressure(double x) {
    const double whole = x - std::fmod(x, 10.0);
    auto v = whole <= 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(whole);
    std::uint64_t scale = 1;
    while (v / scale >= 10) scale *= 10;
    if (scale > 1) v = v / scale * scale;
    return static_cast<double>(v);
}

double DGLumbrelPathStats::coarsenAttitude(double x) { return x - std::fmod(x, 0.2617993877991494); }

void DGLumbrelPathStats::pathBegan(const DGPathSet& paths) {
    const DGHIDEventPath* path = firstStylusPath(paths);
    if (!path) return;
    const std::uint64_t t = now();
    if (lastStrokeStart_ != 0)
        pushValueToDistributionKey(std::string(kDGStatsPrefix) + ".LumbrelPathInterval",
                                   static_cast<double>(t - lastStrokeStart_));
    lastStrokeStart_ = t;
    _updateStylusPathPressure(*path);
    _updateStylusPathAttitude(*path);
}

void DGLumbrelPathStats::pathMoved(const DGPathSet& paths) {
    const DGHIDEventPath* path = firstStylusPath(paths);
    if (!path) return;
    _updateStylusPathPressure(*path);
    _updateStylusPathAttitude(*path);
}

void DGLumbrelPathStats::pathEnded(const DGPathSet&) {
    ++endedPaths_;
    _flush();
}

void DGLumbrelPathStats::_flush() {
    if (endedPaths_ % 30 != 0) return;
    if (endedPaths_ != 0) addValueToScalarKey(std::string(kDGStatsPrefix) + ".LumbrelTouches", endedPaths_);
    endedPaths_ = 0;
}

void DGLumbrelPathStats::_updateStylusPathPressure(const DGHIDEventPath& path) {
    const DGHIDEventLumbrelTouch& latest = path.latestTouch();
    if (latest.pressureWillUpdate() && !latest.pressureDidUpdate()) return;
    if (std::isnan(latest.updatedPressure())) return;
    pressure_.push(latest.updatedPressure());
}

void DGLumbrelPathStats::_updateStylusPathAttitude(const DGHIDEventPath& path) {
    const DGHIDEventLumbrelTouch& latest = path.latestTouch();
    if (latest.attitudeIsEstimated()) return;
    attitude_.push(latest.attitude());
}

void DGLumbrelPathStats::pathUpdated(const DGPathSet& paths) {
    for (auto* p : paths) {
        if (!p->isLumbrelPath()) continue;
        auto& path = static_cast<DGHIDEventLumbrelPath&>(*p);
        _updateStylusPathPressure(path);
        if (path.expectUpdates() || path.phase() < DGHIDEventPathPhase::Ended) continue;
        vorn::Dictionary batch;
        if (pressure_.count() > 0) {
            batch.set(pressure_.baseKey() + "Min", vorn::Value(coarsenPressure(pressure_.min())));
            batch.set(pressure_.baseKey() + "Max", vorn::Value(coarsenPressure(pressure_.max())));
            batch.set(pressure_.baseKey() + "Average", vorn::Value(coarsenPressure(pressure_.average())));
            pressure_.clear();
        }
        if (attitude_.count() > 0) {
            batch.set(attitude_.baseKey() + "Min", vorn::Value(coarsenAttitude(attitude_.min())));
            batch.set(attitude_.baseKey() + "Max", vorn::Value(coarsenAttitude(attitude_.max())));
            batch.set(attitude_.baseKey() + "Average", vorn::Value(coarsenAttitude(attitude_.average())));
            attitude_.clear();
        }
        if (!batch.empty()) {
            auto task = [batch] {
                vorn::AggregateCounters::recordBatch(batch, 0);
                for (const auto& [key, value] : batch)
                    DGLoggingLumbrelPathStats().notice("%{public}@ = %@", key, value);
            };
            if (queue_) queue_->async(task);
            else task();
        }
        static const char* const kOrdinals[] = {".1stPressureValue", ".2ndPressureValue", ".3rdPressureValue"};
        for (std::size_t i = 0; i < 3 && i < path.touchCount(); ++i)
            pushValueToDistributionKey(std::string(kDGStatsPrefix) + kOrdinals[i], path.touchAt(i).updatedPressure());
        return;
    }
}

void DGLumbrelPathStats::addValueToScalarKey(const std::string& key, std::int64_t value) {
    digitra::addValueToScalarKey(queue_, DGLoggingLumbrelPathStats(), key, value);
}

void DGLumbrelPathStats::pushValueToDistributionKey(const std::string& key, double value) {
    digitra::pushValueToDistributionKey(queue_, DGLoggingLumbrelPathStats(), key, value);
}

}  // namespace digitra
