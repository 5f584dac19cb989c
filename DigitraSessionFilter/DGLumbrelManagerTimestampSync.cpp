// The stylus manager's switch of the time-stamp sync driver: found once by
// name, switched by writing period, pulse width and (to reset) the count on
// a short-lived connection.
#include "DGLumbrelManager.h"

#include "DGLogging.h"

#include "Kernel/KRTimestampSyncDriver.h"
#include "Kernel/KernelTrace.h"

namespace digitra {

using vorn::KernelTrace;

namespace {
const vorn::Logger& log() { return DGLoggingLumbrelManager(); }
}  // namespace

void DGLumbrelManager::findTimestampSyncDriver() {
    if (timestampSync_) {
        KernelTrace::emit(kDGTraceError);
        log().error("%{public}s driver is already found", vorn::kKRTimestampSyncDriverName);
        return;
    }
    std::vector<std::shared_ptr<vorn::KRRegistryEntry>> matches;
    const vorn::KRReturn r = vorn::KRRegistry::shared().matchingName(vorn::kKRTimestampSyncDriverName, matches);
    if (r != vorn::kKRReturnSuccess) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to get any matched services (error=0x%X)", static_cast<unsigned>(r));
        return;
    }
    if (matches.empty()) return;
    timestampSync_ = matches.front();
    log().notice("Found QuorvinDigitraTimestampSync driver");
}

void DGLumbrelManager::enableTimestampSync(bool enable, bool resetCount) {
    if (!timestampSync_) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to %{public}s timestamp sync because %{public}s is not available",
                    enable ? "enable" : "disable", vorn::kKRTimestampSyncDriverName);
        return;
    }
    auto connection = vorn::KRConnection::open(timestampSync_, 0);
    if (!connection) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to open KRService <%{public}s> (error=0x%X)", vorn::kKRTimestampSyncDriverName,
                    static_cast<unsigned>(connection.error().code));
        return;
    }
    const std::uint32_t period = enable ? timestampSyncPeriod_ : 0;
    const std::uint32_t width = enable ? timestampSyncPulseWidth_ : 0;
    vorn::Dictionary properties{{"Timestamp Sync Period", vorn::Value(period)},
                                {"Timestamp Sync Pulse Width", vorn::Value(width)}};
    if (resetCount) properties.set("Timestamp Sync Count", vorn::Value(0));
    const vorn::KRReturn r = (*connection)->setProperties(properties);
    if (r != vorn::kKRReturnSuccess) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to set period (%u ms) and pulse width (%u ms) (error=0x%X)", period, width,
                    static_cast<unsigned>(r));
    } else {
        log().notice("Timestamp sync %{public}s (period=%ums, pulse=%ums)", enable ? "enabled" : "disabled", period,
                     width);
    }
    (*connection)->close();
}

}  // namespace digitra
