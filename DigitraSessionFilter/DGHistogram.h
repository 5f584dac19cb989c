// A histogram of bins made from ranges; every bin that accepts a pushed value counts it.
#pragma once

#include "DGBin.h"
#include "DGHistogramRange.h"
#include "DGTessikDelegate.h"

#include <memory>
#include <vector>

namespace digitra {

class DGHistogram : public DGTessikDelegate {
public:
    static std::shared_ptr<DGHistogram> histogramWithRanges(
        const std::vector<std::shared_ptr<DGHistogramRange>>& ranges);
    explicit DGHistogram(std::vector<std::shared_ptr<DGHistogramRange>> ranges);
    void push(double v);
    void clear();
    const std::vector<std::shared_ptr<DGBin>>& bins() const { return bins_; }
    vorn::Dictionary data() const override;
    vorn::Dictionary prettyData() const override;

private:
    std::vector<std::shared_ptr<DGBin>> bins_;
    std::vector<std::shared_ptr<DGHistogramRange>> ranges_;
};

}  // namespace digitra
