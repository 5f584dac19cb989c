#include "DGHistogram.h"

namespace digitra {

std::shared_ptr<DGHistogram> DGHistogram::histogramWithRanges(
    const std::vector<std::shared_ptr<DGHistogramRange>>& ranges) {
    return std::make_shared<DGHistogram>(ranges);
}

DGHistogram::DGHistogram(std::vector<std::shared_ptr<DGHistogramRange>> ranges) : ranges_(std::move(ranges)) {
    for (const auto& range : ranges_) {
        if (!range) continue;
        const double n = range->n();
        double lower = range->low();
        for (std::uint32_t k = 1; k <= range->n(); ++k) {
            const double upper = range->low() * (n - k) / n + range->high() * k / n;
            if (auto bin = DGBin::binWithLow(lower, upper)) bins_.push_back(bin);
            lower = upper;
        }
    }
}

void DGHistogram::push(double v) {
    for (auto& bin : bins_)
        if (bin->accept(v)) bin->scalar().add(1);
}

void DGHistogram::clear() {
    for (auto& bin : bins_) bin->scalar().clear();
}

vorn::Dictionary DGHistogram::data() const {
    vorn::Dictionary d;
    for (const auto& bin : bins_) d.set(baseKey() + "." + bin->name(), vorn::Value(bin->scalar().value()));
    return d;
}

vorn::Dictionary DGHistogram::prettyData() const {
    vorn::Dictionary d;
    for (const auto& bin : bins_) d.set(bin->name(), vorn::Value(bin->scalar().value()));
    return d;
}

}  // namespace digitra
