// A lift-off timeout from the recent tip force: predicts the next force with
// a fixed ten-tap weighted average and takes the timeout of the prediction or
// of the last force, whichever model has been more trustworthy. Hard presses
// get short timeouts. Nothing in the session creates one (the tip state
// machine uses the fixed timeout); it stands on its own.
//
//   DGVariableTimeout v;
//   v.addPressure(12.0);   // grams
//   std::uint64_t ms = v.getTimeoutMs();
#pragma once

#include <array>
#include <cstdint>

namespace digitra {

class DGVariableTimeout {
public:
    using History = std::array<double, 10>;

    void addPressure(double force);
    std::uint64_t getTimeoutMs();
    double variable_timeout(const History& forces);
    double predict_force_AR10(const History* forces) const;
    double calc_timeout(double force) const;
    void model_trustworthiness(const History& f, const History& p, int n, double& pOne, double& pAll) const;
    static void pushToBuffer(double value, double* buffer, int n);
    static double cumulativeNormal(double x, double mean, double deviation);
    static double cumulativeNormalDefault(double x);

    const History& forceHistory() const { return forces_; }
    const History& predictionHistory() const { return predictions_; }

private:
    double mu_ = 5.0;
    double confidence_ = 0.99;
    double lambda_ = 1.22;
    History weights_{0.24938, 0.12518, 0.10405, 0.060771, 0.093579, 0.067307, 0.072112, 0.058967, 0.054141, 0.086272};
    double sigma_ = 23.379294379076473;
    double trustThreshold_ = 0.003;
    double defaultTimeout_ = 2.0;
    History forces_{};
    History predictions_{};
};

}  // namespace digitra
