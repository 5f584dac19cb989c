// A named distribution: running minimum, maximum, mean and population
// standard deviation of the values pushed, and the last value.
#pragma once

#include "DGTessikDelegate.h"

#include <cstdint>
#include <memory>

namespace digitra {

class DGDistribution : public DGTessikDelegate {
public:
    DGDistribution() { clear(); }
    static std::shared_ptr<DGDistribution> distribution() { return std::make_shared<DGDistribution>(); }
    void push(double v);
    void clear();
    double min() const { return min_; }
    double max() const { return max_; }
    double average() const { return average_; }
    double stddev() const { return stddev_; }
    double currentValue() const { return currentValue_; }
    std::uint64_t count() const { return count_; }
    void setUnit(std::string unit) { unit_ = std::move(unit); }
    vorn::Dictionary data() const override;
    vorn::Dictionary prettyData() const override;

private:
    double m_ = 0;
    double min_ = 0, max_ = 0, average_ = 0, stddev_ = 0, currentValue_ = 0;
    std::uint64_t count_ = 0;
    std::string unit_;
};

}  // namespace digitra
