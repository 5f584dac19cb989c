// A range [low, high] split into n bins of a histogram.
#pragma once

#include <cstdint>
#include <memory>

namespace digitra {

class DGHistogramRange {
public:
    // Null when low > high, n is 0, or the bounds are (nearly) equal.
    static std::shared_ptr<DGHistogramRange> rangeWithLow(double low, double high, std::uint32_t n);
    DGHistogramRange(double low, double high, std::uint32_t n) : n_(n), low_(low), high_(high) {}
    std::uint32_t n() const { return n_; }
    double low() const { return low_; }
    double high() const { return high_; }

private:
    std::uint32_t n_;
    double low_, high_;
};

}  // namespace digitra
