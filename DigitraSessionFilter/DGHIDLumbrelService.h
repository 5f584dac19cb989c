// The stylus link service (usage page 0xFF00, usage 0x11): its registry
// entry (messages are written as the entry's properties), the descriptor and
// pressure range learnt from it, and its writes through the report cache, at
// most one pending per message type, with repeats and early Host Ready
// reports suppressed by its delivery context.
//
// dispatch() may be called from any queue; the jobs, the context and the
// skip list live on the manager queue.
#pragma once

#include "DGHIDLumbrelServiceContext.h"
#include "DGHIDLumbrelServiceDelegate.h"
#include "DGHIDService.h"
#include "DGHIDServiceReportCache.h"

#include "Kernel/KRRegistry.h"

#include <map>

namespace digitra {

enum class DGLumbrelMessageType : std::uint32_t {
    Unknown = 0,
    ScanPlan = 1,
    StimSetting = 2,
    StimMode = 3,
    SynvMode = 4,
    HostState = 5,
    HostReady = 6,
    TipState = 7,
};

enum class DGLumbrelMessageTipState : std::uint32_t { NotTouching = 1, Touching = 2 };

// Frames longer than this cannot carry their length in the 16-bit field.
inline constexpr std::int64_t kDGMaxLumbrelPayload = 0xFFFF;

class DGHIDLumbrelService : public DGHIDService {
public:
    // Null for a null service or one without a registry entry.
    static std::shared_ptr<DGHIDLumbrelService> make(ServiceRef service, QueueRef managerQueue,
                                                     QueueRef sessionQueue);
    DGHIDLumbrelService(ServiceRef service, QueueRef managerQueue, QueueRef sessionQueue,
                        std::shared_ptr<vorn::KRRegistryEntry> entry);

    Kind kind() const override { return Kind::Lumbrel; }
    void setDelegate(std::weak_ptr<DGHIDLumbrelServiceDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<vorn::Data>& descriptor() const { return descriptor_; }
    void setDescriptor(std::optional<vorn::Data> d) { descriptor_ = std::move(d); }
    const vorn::Value& pressureMin() const { return pressureMin_; }
    const vorn::Value& pressureMax() const { return pressureMax_; }
    const vorn::Value& pressureUnit() const { return pressureUnit_; }
    void setPressureMin(const vorn::Value& v);
    void setPressureMax(const vorn::Value& v);
    void setPressureUnit(const vorn::Value& v);
    const vorn::Value& firmwareRevision() const { return firmwareRevision_; }
    const vorn::Value& hardwareRevision() const { return hardwareRevision_; }
    const std::shared_ptr<vorn::KRRegistryEntry>& registryEntry() const { return entry_; }

    vorn::Value _versionForKey(const std::string& key) const;
    std::optional<vorn::Data> prepareBytes(const std::uint8_t* bytes, std::int64_t length,
                                           std::uint32_t type) const override;
    void dispatch(std::shared_ptr<DGHIDServiceReport> report) override;
    const char* stringForMessageType(std::uint32_t type) const override;
    static const char* lumbrelMessageName(std::uint32_t type);

    bool shouldSkipReport(const DGHIDServiceReport& report) const;
    void saveReportIfNeeded(const std::shared_ptr<DGHIDServiceReport>& report);
    void resendDescriptor();
    bool hasCachedDescriptor() const;
    void reset() override;
    void touchServiceDidPowerOff();
    void touchServiceWillPowerOn() {}
    void touchServiceIsReady() {}

    // Manager queue only (tests read it after draining the queue).
    const DGHIDLumbrelServiceContext& context() const { return context_; }
    std::size_t pendingReports() const { return reportCache_.count(); }

private:
    void runJob();
    void setPressure(vorn::Value& field, const vorn::Value& v, const char* what,
                     void (DGHIDLumbrelServiceDelegate::*tell)(DGHIDLumbrelService&, const vorn::Value&));

    std::shared_ptr<vorn::KRRegistryEntry> entry_;
    std::weak_ptr<DGHIDLumbrelServiceDelegate> delegate_;
    std::optional<vorn::Data> descriptor_;
    vorn::Value pressureMin_, pressureMax_, pressureUnit_;
    vorn::Value firmwareRevision_, hardwareRevision_;
    DGHIDLumbrelServiceContext context_;
    std::map<std::uint32_t, std::shared_ptr<DGHIDServiceReport>> reportsToSkip_;
    DGHIDServiceReportCache reportCache_;
};

}  // namespace digitra
