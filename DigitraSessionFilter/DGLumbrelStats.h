// Usage statistics of one pair, first filter of its chain: counts the
// pair's creation and how long the stylus is in contact and pressure
// reports flow, reported to the aggregate counters on the report queue.
#pragma once

#include "DGFilterInterface.h"

#include <cstdint>

namespace digitra {

class DGLumbrelStats : public DGFilterInterface {
public:
    explicit DGLumbrelStats(QueueRef reportQueue);
    ~DGLumbrelStats() override;

    EventRef filter(const ServiceRef& service, EventRef event) override;
    void flush() override;
    static std::uint64_t machTimeToMs(std::uint64_t ticks);

    std::uint64_t touchTimeMs() const { return touchTime_; }
    std::uint64_t forceTimeMs() const { return forceTime_; }

private:
    void stylusEvent(const vorn::HIDEvent& event);
    void forceEvent(const vorn::HIDEvent& event);
    void addValueToScalarKey(const std::string& key, std::int64_t value);
    void pushValueToDistributionKey(const std::string& key, double value);

    const std::int64_t touchGapLimit_ = 10000;
    const std::int64_t forceGapLimit_ = 100;
    const std::uint64_t forceTimeReportLimit_ = 300000;
    std::uint64_t lastStylus_ = 0;
    std::uint64_t lastForce_ = 0;
    std::uint64_t touchTime_ = 0;
    std::uint64_t forceTime_ = 0;
    QueueRef reportQueue_;
};

}  // namespace digitra
