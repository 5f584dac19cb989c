// The session filter's log objects: subsystem "com.quorvin.Digitra.SessionFilter",
// one category per component, each made once on first use (thread-safe).
//
//   DGLoggingLumbrelManager().error("Failed to register DG service");
#pragma once

#include "Log/Log.h"

namespace digitra {

inline constexpr const char* kDGLogSubsystem = "com.quorvin.Digitra.SessionFilter";

const vorn::Logger& DGLoggingLumbrelManager();
const vorn::Logger& DGLoggingEventCombinator();
const vorn::Logger& DGLoggingLumbrelStateMachine();
const vorn::Logger& DGLoggingHIDEventTracker();
const vorn::Logger& DGLoggingHIDService();
const vorn::Logger& DGLoggingHIDServicePair();
const vorn::Logger& DGLoggingHIDServiceReportCache();
const vorn::Logger& DGLoggingVariableTimeout();
const vorn::Logger& DGLoggingCrownFilterManager();
const vorn::Logger& DGLoggingAnalyticsFilterManager();
const vorn::Logger& DGLoggingLumbrelPathStats();
const vorn::Logger& DGLoggingLumbrelStats();
// The plug-in entry's own lines ("DGSessionFilter: Session opened").
const vorn::Logger& DGLoggingSessionFilter();

// Trace code written before every error line of the subsystem.
inline constexpr std::uint32_t kDGTraceError = 0x2B150080;

}  // namespace digitra
