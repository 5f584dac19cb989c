#include "DGDistribution.h"

#include <cfloat>
#include <cmath>

namespace digitra {

void DGDistribution::clear() {
    count_ = 0;
    min_ = DBL_MAX;
    max_ = -DBL_MAX;
    m_ = 0;
    average_ = 0;
    stddev_ = 0;
}

void DGDistribution::push(double v) {
    if (v < min_) min_ = v;
    if (v > max_) max_ = v;
    ++count_;
    const double delta = v - average_;
    average_ += delta / static_cast<double>(count_);
    m_ += delta * (v - average_);
    stddev_ = std::sqrt(m_ / static_cast<double>(count_));
    currentValue_ = v;
}

vorn::Dictionary DGDistribution::data() const {
    if (count_ == 0) return {};
    const std::string base = baseKey();
    return vorn::Dictionary{{base, vorn::Value(currentValue_)},
                            {base + ".min", vorn::Value(min_)},
                            {base + ".max", vorn::Value(max_)},
                            {base + ".average", vorn::Value(average_)}};
}

vorn::Dictionary DGDistribution::prettyData() const {
    vorn::Dictionary d{{"min", vorn::Value(min_)},
                       {"max", vorn::Value(max_)},
                       {"average", vorn::Value(average_)},
                       {"stddev", vorn::Value(stddev_)},
                       {"count", vorn::Value(static_cast<unsigned long long>(count_))}};
    if (!unit_.empty()) d.set("unit", vorn::Value(unit_));
    return d;
}

}  // namespace digitra
