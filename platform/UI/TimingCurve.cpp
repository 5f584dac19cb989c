#include "UI/TimingCurve.h"

#include <cmath>

namespace vorn::ui {

namespace {
double bezier(double s, double p1, double p2) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
double slope(double s, double p1, double p2) {
    double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
}  // namespace

double TimingCurve::valueAt(double t) const {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    double s = t;
    for (int i = 0; i < 8; ++i) {  // Newton steps, then bisection if they stall
        double d = slope(s, x1_, x2_);
        if (std::fabs(d) < 1e-7) break;
        double next = s - (bezier(s, x1_, x2_) - t) / d;
        if (next < 0 || next > 1) break;
        s = next;
    }
    if (std::fabs(bezier(s, x1_, x2_) - t) > 1e-6) {
        double lo = 0, hi = 1;
        s = t;
        for (int i = 0; i < 60; ++i) {
            double x = bezier(s, x1_, x2_);
            if (std::fabs(x - t) < 1e-9) break;
            (x < t ? lo : hi) = s;
            s = (lo + hi) / 2;
        }
    }
    return bezier(s, y1_, y2_);
}

}  // namespace vorn::ui
