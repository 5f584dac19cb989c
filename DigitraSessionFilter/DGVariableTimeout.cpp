#include "DGVariableTimeout.h"

#include "DGLogging.h"

#include "Foundation/Assert.h"

#include <cmath>

namespace digitra {

namespace {
const vorn::Logger& log() { return DGLoggingVariableTimeout(); }
double upperTail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }
}  // namespace

double DGVariableTimeout::cumulativeNormal(double x, double mean, double deviation) {
    return 0.5 * std::erfc((mean - x) / (deviation * std::sqrt(2.0)));
}

double DGVariableTimeout::cumulativeNormalDefault(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

void DGVariableTimeout::pushToBuffer(double value, double* buffer, int n) {
    for (int i = n - 1; i > 0; --i) buffer[i] = buffer[i - 1];
    if (n > 0) buffer[0] = value;
}

void DGVariableTimeout::addPressure(double force) { pushToBuffer(force, forces_.data(), 10); }

std::uint64_t DGVariableTimeout::getTimeoutMs() {
    return static_cast<std::uint64_t>(variable_timeout(forces_) * 1000.0);
}

double DGVariableTimeout::predict_force_AR10(const History* forces) const {
    VORN_PARAMETER_ASSERT_NAMED(forces != nullptr, "force_grams");
    double sum = 0, weight = 0;
    for (std::size_t k = 0; k < 10; ++k) {
        if ((*forces)[k] == 0) continue;
        sum += weights_[k] * (*forces)[k];
        weight += weights_[k];
    }
    return weight == 0 ? 0 : sum / weight;
}

double DGVariableTimeout::calc_timeout(double force) const {
    const double p = upperTail((force - mu_) / sigma_);
    if (p <= 1 - confidence_) return 0;
    return -std::log((1 - confidence_) / p) / lambda_;
}

void DGVariableTimeout::model_trustworthiness(const History& f, const History& p, int n, double& pOne,
                                              double& pAll) const {
    pOne = upperTail((f[1] - f[0]) / sigma_);
    double s = 0, s2 = 0, fs = 0, ps = 0;
    for (int k = 0; k < n && k < 10; ++k) {
        if (p[static_cast<std::size_t>(k)] == 0) continue;
        const double w = weights_[static_cast<std::size_t>(k)];
        s += w;
        s2 += w * w;
        fs += w * f[static_cast<std::size_t>(k)];
        ps += w * p[static_cast<std::size_t>(k)];
    }
    if (s != 0) {
        const double F = fs / s, P = ps / s;
        pAll = upperTail((P - F) / (sigma_ / (s / std::sqrt(s2))));
    } else {
        pAll = pOne;
    }
    if (pOne > 0.5) pOne = 1 - pOne;
    if (pAll > 0.5) pAll = 1 - pAll;
    log().debug("p_one:%f p_all:%f", pOne, pAll);
}

double DGVariableTimeout::variable_timeout(const History& f) {
    const double pred = predict_force_AR10(&f);
    const double tPred = calc_timeout(pred);
    const double tLast = calc_timeout(f[0]);
    double pOne = 0, pAll = 0;
    model_trustworthiness(f, predictions_, 10, pOne, pAll);
    double timeout = defaultTimeout_;
    if (pAll > pOne) timeout = pAll > trustThreshold_ ? tPred : defaultTimeout_;
    else timeout = pOne > trustThreshold_ ? tLast : defaultTimeout_;
    if (log().isEnabled(vorn::LogLevel::Debug)) {
        log().debug("force_history: %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f ", f[0], f[1], f[2],
                    f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
        const History& p = predictions_;
        log().debug("pred_history:  %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f ", p[0], p[1], p[2],
                    p[3], p[4], p[5], p[6], p[7], p[8], p[9]);
        log().debug("AR10 timeout:%f Last timeout:%f timeout:%f", tPred, tLast, timeout);
    }
    pushToBuffer(pred, predictions_.data(), 10);
    return timeout;
}

}  // namespace digitra
