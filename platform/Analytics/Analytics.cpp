#include "Analytics/AggregateCounters.h"
#include "Analytics/AnalyticsEventService.h"

#include "Foundation/Immortal.h"

#include <mutex>

namespace vorn {

namespace {
struct Recorders {
    std::mutex mutex;
    AggregateCounters::Recorder counters;
    AnalyticsEventService::Recorder events;
};
Recorders& recorders() {
    static Immortal<Recorders> r;
    return r.value;
}

void record(AggregateCounterRecord r) {
    AggregateCounters::Recorder recorder;
    {
        std::lock_guard lock(recorders().mutex);
        recorder = recorders().counters;
    }
    if (recorder) recorder(r);
}
}  // namespace

const char* toString(AggregateCounterRecord::Kind kind) {
    switch (kind) {
    case AggregateCounterRecord::Kind::Scalar: return "scalar";
    case AggregateCounterRecord::Kind::Distribution: return "distribution";
    case AggregateCounterRecord::Kind::Batch: return "batch";
    case AggregateCounterRecord::Kind::ScalarSet: return "scalar-set";
    case AggregateCounterRecord::Kind::DistributionSet: return "distribution-set";
    }
    return "unknown";
}

void AggregateCounters::addValueToScalarKey(const std::string& key, std::int64_t value) {
    record({AggregateCounterRecord::Kind::Scalar, key, Value(value), 0});
}

void AggregateCounters::pushValueToDistributionKey(const std::string& key, double value) {
    record({AggregateCounterRecord::Kind::Distribution, key, Value(value), 0});
}

void AggregateCounters::recordBatch(const Dictionary& values, std::int64_t flags) {
    record({AggregateCounterRecord::Kind::Batch, {}, Value(values), flags});
}

void AggregateCounters::setValueForScalarKey(const std::string& key, std::int64_t value) {
    record({AggregateCounterRecord::Kind::ScalarSet, key, Value(value), 0});
}

void AggregateCounters::setValueForDistributionKey(const std::string& key, double value) {
    record({AggregateCounterRecord::Kind::DistributionSet, key, Value(value), 0});
}

AggregateCounters::Recorder AggregateCounters::setRecorder(Recorder recorder) {
    std::lock_guard lock(recorders().mutex);
    Recorder previous = std::move(recorders().counters);
    recorders().counters = std::move(recorder);
    return previous;
}

void AnalyticsEventService::sendEvent(const std::string& name, const PayloadProvider& provider) {
    Recorder recorder;
    {
        std::lock_guard lock(recorders().mutex);
        recorder = recorders().events;
    }
    if (recorder) recorder(name, provider ? provider() : Dictionary{});
}

AnalyticsEventService::Recorder AnalyticsEventService::setRecorder(Recorder recorder) {
    std::lock_guard lock(recorders().mutex);
    Recorder previous = std::move(recorders().events);
    recorders().events = std::move(recorder);
    return previous;
}

}  // namespace vorn
