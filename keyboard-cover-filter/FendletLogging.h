// The filter's two log categories and the internal-build switch that gates the
// verbose one. Both loggers are made once and shared by every instance.
//
//   LoggingServiceFilter().notice("%{public}s Entered", kMethod);
//   if (isInternalBuild()) LoggingServiceFilterVerbose().debug(...);
//
// Verbose lines are formatted only on internal builds: callers test
// isInternalBuild() before building their arguments.
#pragma once

#include "Log/Log.h"

namespace fendlet {

inline constexpr const char* kLogSubsystem = "com.quorvin.Fendlet";

const vorn::Logger& LoggingServiceFilter();
const vorn::Logger& LoggingServiceFilterVerbose();

// Asks the device-capability query "InternalBuild" once per process. The query
// is looked up at run time (the exported C function
// `vorn_device_capability_bool`); without it, or without an answer, false.
bool isInternalBuild();

}  // namespace fendlet
