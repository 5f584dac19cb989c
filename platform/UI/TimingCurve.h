// A cubic Bézier timing curve through (0, 0) and (1, 1) with two control
// points, as animations name their pacing: progress in time (0...1) gives
// progress of the value (0...1).
//
//   TimingCurve curve(0.24389, 0.0060729, 0.8553, 0.72672);
//   double eased = curve.valueAt(0.5);
#pragma once

namespace vorn::ui {

class TimingCurve {
public:
    constexpr TimingCurve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    static TimingCurve linear() { return {0, 0, 1, 1}; }
    static TimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // The curve's y at time t (clamped to 0...1): x(s) = t is solved for s.
    double valueAt(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

}  // namespace vorn::ui
