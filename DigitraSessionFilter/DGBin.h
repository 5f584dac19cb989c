// One bin [low, high) of a histogram with its counter.
#pragma once

#include "DGScalar.h"

#include <memory>
#include <string>

namespace digitra {

class DGBin {
public:
    // Null when high < low or the bounds are (nearly) equal.
    static std::shared_ptr<DGBin> binWithLow(double low, double high);
    DGBin(double low, double high) : low_(low), high_(high) {}
    double low() const { return low_; }
    double high() const { return high_; }
    DGScalar& scalar() { return scalar_; }
    const DGScalar& scalar() const { return scalar_; }
    bool accept(double v) const;
    std::string name() const;  // e.g. "0_10", "10_Inf", "-Inf_0", "0.50_1.50"

private:
    double low_, high_;
    DGScalar scalar_;
};

}  // namespace digitra
