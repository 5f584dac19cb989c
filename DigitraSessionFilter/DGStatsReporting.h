// The statistics collectors' two reports to the aggregate counters: each
// goes out as a task on the report queue (at once without one), with its log
// line after the call.
#pragma once

#include "DGSessionFilterManager.h"

#include "Log/Log.h"

#include <cstdint>
#include <string>

namespace digitra {

void addValueToScalarKey(const QueueRef& queue, const vorn::Logger& log, const std::string& key, std::int64_t value);
void pushValueToDistributionKey(const QueueRef& queue, const vorn::Logger& log, const std::string& key, double value);

}  // namespace digitra
