#include "DGStatsReporting.h"

#include "Analytics/AggregateCounters.h"

namespace digitra {

namespace {
void run(const QueueRef& queue, vorn::Task task) {
    if (queue) queue->async(std::move(task));
    else task();
}
}  // namespace

void addValueToScalarKey(const QueueRef& queue, const vorn::Logger& log, const std::string& key, std::int64_t value) {
    run(queue, [&log, key, value] {
        vorn::AggregateCounters::addValueToScalarKey(key, value);
        log.notice("%{public}@ = %lld", key, static_cast<long long>(value));
    });
}

void pushValueToDistributionKey(const QueueRef& queue, const vorn::Logger& log, const std::string& key, double value) {
    run(queue, [&log, key, value] {
        vorn::AggregateCounters::pushValueToDistributionKey(key, value);
        log.notice("%{public}@ = %f", key, value);
    });
}

}  // namespace digitra
