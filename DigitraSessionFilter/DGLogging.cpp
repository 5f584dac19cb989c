#include "DGLogging.h"

namespace digitra {

#define DG_LOGGER(getter, category)                                  \
    const vorn::Logger& getter() {                                   \
        static const vorn::Logger* log = new vorn::Logger(kDGLogSubsystem, category); \
        return *log;                                                 \
    }

// The loggers are never destroyed: filters torn down on background queues
// may still log while the process exits.
DG_LOGGER(DGLoggingLumbrelManager, "LumbrelManager")
DG_LOGGER(DGLoggingEventCombinator, "EventCombinator")
DG_LOGGER(DGLoggingLumbrelStateMachine, "LumbrelStateMachine")
DG_LOGGER(DGLoggingHIDEventTracker, "HIDEventTracker")
DG_LOGGER(DGLoggingHIDService, "HIDService")
DG_LOGGER(DGLoggingHIDServicePair, "HIDServicePair")
DG_LOGGER(DGLoggingHIDServiceReportCache, "HIDServiceReportCache")
DG_LOGGER(DGLoggingVariableTimeout, "VariableTimeout")
DG_LOGGER(DGLoggingCrownFilterManager, "CrownFilterManager")
DG_LOGGER(DGLoggingAnalyticsFilterManager, "AnalyticsFilterManager")
DG_LOGGER(DGLoggingLumbrelPathStats, "LumbrelPathStats")
DG_LOGGER(DGLoggingLumbrelStats, "LumbrelStats")
DG_LOGGER(DGLoggingSessionFilter, "SessionFilter")

#undef DG_LOGGER

}  // namespace digitra
