// The platform's aggregate counters: named scalars that values are added
// to, named distributions that values are pushed to, and batches of keys
// recorded at once. On Vorn a system service keeps them; here a recorder
// (the host, a test) sees every call, and nothing happens without one.
//
//   AggregateCounters::addValueToScalarKey("com.quorvin.DigitraSupport.LumbrelConnectionCount", 1);
//   AggregateCounters::pushValueToDistributionKey("com.quorvin.DigitraSupport.AggregatedTouchTime", 12.0);
//   AggregateCounters::recordBatch(Dictionary{{"...Min", Value(90.0)}}, 0);
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vorn {

struct AggregateCounterRecord {
    // Scalar and Distribution add or push; ScalarSet and DistributionSet replace the value.
    enum class Kind { Scalar, Distribution, Batch, ScalarSet, DistributionSet };
    Kind kind = Kind::Scalar;
    std::string key;        // empty for a batch
    Value value;            // the number, or the batch dictionary
    std::int64_t flags = 0; // batches only
};
const char* toString(AggregateCounterRecord::Kind kind);

class AggregateCounters {
public:
    static void addValueToScalarKey(const std::string& key, std::int64_t value);
    static void pushValueToDistributionKey(const std::string& key, double value);
    static void recordBatch(const Dictionary& values, std::int64_t flags);
    static void setValueForScalarKey(const std::string& key, std::int64_t value);
    static void setValueForDistributionKey(const std::string& key, double value);

    using Recorder = std::function<void(const AggregateCounterRecord&)>;
    static Recorder setRecorder(Recorder recorder);  // returns the previous one
};

}  // namespace vorn
