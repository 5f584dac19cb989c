#include "PUPBackoffHandler.h"

#include "Foundation/Assert.h"

#include <algorithm>
#include <vector>

PUPBackoffHandler::PUPBackoffHandler(double minimumBackoff, double maximumBackoff, unsigned growthRath,
                                     double growthMultiplier)
    : minimumBackoff_(minimumBackoff),
      maximumBackoff_(maximumBackoff),
      growthRate_(growthRath),
      growthMultiplier_(growthMultiplier) {
    VORN_ASSERT(validParametersForMinBackoff(minimumBackoff, maximumBackoff, growthRath, growthMultiplier),
                "Must provide a legal growth rate for backoff");
}

PUPBackoffHandler::~PUPBackoffHandler() { clearAllSequences(); }

bool PUPBackoffHandler::validParametersForMinBackoff(double minimum, double maximum, unsigned growthRate,
                                                     double multiplier) {
    switch (growthRate) {
    case Linear: return validLinearParametersForMinBackoff(minimum, maximum, multiplier);
    case Exponential: return validExponentialParametersForMinBackoff(minimum, maximum, multiplier);
    default: return false;
    }
}

bool PUPBackoffHandler::validLinearParametersForMinBackoff(double minimum, double maximum, double multiplier) {
    return minimum >= 0 && minimum <= maximum && multiplier > 0;
}

bool PUPBackoffHandler::validExponentialParametersForMinBackoff(double minimum, double maximum, double multiplier) {
    return minimum > 0 && minimum < maximum && multiplier > 1;
}

void PUPBackoffHandler::backoffWithSequenceIdentifier(const std::string& sequenceId, std::function<void()> completion) {
    VORN_PARAMETER_ASSERT_NAMED(!sequenceId.empty(), "sequenceId");
    VORN_PARAMETER_ASSERT_NAMED(completion != nullptr, "completion");
    if (timers_.count(sequenceId)) return;
    if (!intervals_.count(sequenceId)) {
        intervals_[sequenceId] = 0;
        completion();
        return;
    }
    double delay = nextBackoffTimeIntervalForSequenceId(sequenceId);
    timers_[sequenceId] = vorn::RunLoop::main().after(delay, [weak = weak_from_this(), sequenceId, completion] {
        if (auto self = weak.lock()) {
            if (auto it = self->timers_.find(sequenceId); it != self->timers_.end()) {
                it->second.cancel();
                self->timers_.erase(it);
            }
        }
        completion();
    });
}

double PUPBackoffHandler::nextBackoffTimeIntervalForSequenceId(const std::string& sequenceId) {
    auto it = intervals_.find(sequenceId);
    double recorded = it == intervals_.end() ? 0 : it->second;
    double next = recorded == 0 ? minimumBackoff_ : std::min(maximumBackoff_, increasedBackoffForSequenceId(sequenceId));
    intervals_[sequenceId] = next;
    return next;
}

double PUPBackoffHandler::increasedBackoffForSequenceId(const std::string& sequenceId) const {
    auto it = intervals_.find(sequenceId);
    double d = it == intervals_.end() ? 0 : it->second;
    switch (growthRate_) {
    case Exponential: return d * growthMultiplier_;
    case Linear: return d + growthMultiplier_;
    default: return d;
    }
}

void PUPBackoffHandler::clearSequenceIdentifier(const std::string& sequenceId) {
    VORN_PARAMETER_ASSERT_NAMED(!sequenceId.empty(), "sequenceId");
    if (auto it = timers_.find(sequenceId); it != timers_.end()) {
        it->second.cancel();
        timers_.erase(it);
    }
    intervals_.erase(sequenceId);
}

void PUPBackoffHandler::clearAllSequences() {
    std::vector<std::string> ids;
    for (const auto& [id, interval] : intervals_) ids.push_back(id);
    for (const auto& id : ids) clearSequenceIdentifier(id);
}
