// Spaces out repeated attempts of one kind: the first attempt of a sequence
// runs at once, each later one after a growing delay (exponential or linear,
// bounded by the maximum) until the sequence is cleared.
//
//   auto backoff = std::make_shared<PUPBackoffHandler>();      // 1, 2, 4, ... 64 s
//   backoff->backoffWithSequenceIdentifier("fetch", [this] { fetch(); });
//   ...on success: backoff->clearSequenceIdentifier("fetch");
//
// An attempt while one is pending is dropped (its completion never runs).
// One thread (the main one); timers run on the main run loop's clock.
#pragma once

#include "Foundation/RunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class PUPBackoffHandler : public std::enable_shared_from_this<PUPBackoffHandler> {
public:
    enum GrowthRate : unsigned { Exponential = 0, Linear = 1 };

    PUPBackoffHandler() : PUPBackoffHandler(1.0, 64.0, Exponential, 2.0) {}
    // Illegal parameters are a programming error ("Must provide a legal growth rate for backoff").
    PUPBackoffHandler(double minimumBackoff, double maximumBackoff, unsigned growthRath, double growthMultiplier);
    ~PUPBackoffHandler();

    static bool validParametersForMinBackoff(double minimum, double maximum, unsigned growthRate, double multiplier);
    static bool validLinearParametersForMinBackoff(double minimum, double maximum, double multiplier);
    static bool validExponentialParametersForMinBackoff(double minimum, double maximum, double multiplier);

    void backoffWithSequenceIdentifier(const std::string& sequenceId, std::function<void()> completion);
    void clearSequenceIdentifier(const std::string& sequenceId);
    void clearAllSequences();

    // The steps of an attempt: the next delay (recorded) and the grown delay.
    double nextBackoffTimeIntervalForSequenceId(const std::string& sequenceId);
    double increasedBackoffForSequenceId(const std::string& sequenceId) const;

    double minimumBackoff() const { return minimumBackoff_; }
    double maximumBackoff() const { return maximumBackoff_; }
    unsigned growthRate() const { return growthRate_; }
    double growthMultiplier() const { return growthMultiplier_; }
    void setMinimumBackoff(double v) { minimumBackoff_ = v; }
    void setMaximumBackoff(double v) { maximumBackoff_ = v; }
    void setGrowthRate(unsigned v) { growthRate_ = v; }
    void setGrowthMultiplier(double v) { growthMultiplier_ = v; }
    const std::map<std::string, double>& backoffTimeIntervalsBySequenceId() const { return intervals_; }
    bool hasPendingTimerForSequenceId(const std::string& sequenceId) const { return timers_.count(sequenceId) > 0; }

private:
    double minimumBackoff_;
    double maximumBackoff_;
    unsigned growthRate_;
    double growthMultiplier_;
    std::map<std::string, double> intervals_;
    std::map<std::string, vorn::TimerHandle> timers_;
};
