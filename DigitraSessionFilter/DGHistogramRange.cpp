#include "DGHistogramRange.h"

#include <cfloat>
#include <cmath>

namespace digitra {

std::shared_ptr<DGHistogramRange> DGHistogramRange::rangeWithLow(double low, double high, std::uint32_t n) {
    if (low > high || n == 0 || std::fabs(low - high) < DBL_EPSILON) return nullptr;
    return std::make_shared<DGHistogramRange>(low, high, n);
}

}  // namespace digitra
