#include "DGBin.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace digitra {

std::shared_ptr<DGBin> DGBin::binWithLow(double low, double high) {
    if (high < low || std::fabs(high - low) < DBL_EPSILON) return nullptr;
    return std::make_shared<DGBin>(low, high);
}

bool DGBin::accept(double v) const { return (low_ < v || std::fabs(v - low_) < DBL_EPSILON) && v < high_; }

namespace {
std::string boundText(double v, bool low) {
    if (low && std::fabs(v + DBL_MAX) < DBL_EPSILON) return "-Inf";
    if (!low && std::fabs(v - DBL_MAX) < DBL_EPSILON) return "Inf";
    double whole = 0;
    char text[64];
    if (std::fabs(std::modf(v, &whole)) < DBL_EPSILON)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(whole));
    else
        std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}
}  // namespace

std::string DGBin::name() const { return boundText(low_, true) + "_" + boundText(high_, false); }

}  // namespace digitra
