// Per-stroke stylus statistics, the observer of a pair's event tracker:
// pressure and attitude distributions of a stroke (reported coarsened once
// the stroke is complete), the pressures of its first three touches, the
// interval between strokes and the count of ended paths.
#pragma once

#include "DGDistribution.h"
#include "DGHIDEventLumbrelPath.h"
#include "DGHIDEventPathDelegate.h"
#include "DGSessionFilterManager.h"

#include <memory>

namespace digitra {

class DGLumbrelPathStats : public DGHIDEventPathDelegate {
public:
    static std::shared_ptr<DGLumbrelPathStats> statsWithQueue(QueueRef queue);
    explicit DGLumbrelPathStats(QueueRef queue);
    ~DGLumbrelPathStats() override;

    void pathBegan(const DGPathSet& paths) override;
    void pathMoved(const DGPathSet& paths) override;
    void pathEnded(const DGPathSet& paths) override;
    void pathUpdated(const DGPathSet& paths) override;

    static double coarsenPressure(double x);
    static double coarsenAttitude(double x);
    static std::uint64_t now();  // whole seconds of the host clock

    const DGDistribution& pressureDistribution() const { return pressure_; }
    std::int64_t endedPathCount() const { return endedPaths_; }

private:
    void _updateStylusPathPressure(const DGHIDEventPath& path);
    void _updateStylusPathAttitude(const DGHIDEventPath& path);
    void _flush();
    void addValueToScalarKey(const std::string& key, std::int64_t value);
    void pushValueToDistributionKey(const std::string& key, double value);

    std::int64_t endedPaths_ = 0;
    QueueRef queue_;
    std::uint64_t lastStrokeStart_ = 0;
    DGDistribution pressure_;
    DGDistribution attitude_;
};

}  // namespace digitra
