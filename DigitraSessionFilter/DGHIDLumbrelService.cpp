#include "DGHIDLumbrelService.h"

#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

#include <charconv>
#include <cstdio>

namespace digitra {

using vorn::KernelTrace;
using vorn::Value;

namespace {
// Message types whose repeats are not written again.
bool isInSkipList(std::uint32_t type) { return type == static_cast<std::uint32_t>(DGLumbrelMessageType::ScanPlan); }
}  // namespace

std::shared_ptr<DGHIDLumbrelService> DGHIDLumbrelService::make(ServiceRef service, QueueRef managerQueue,
                                                               QueueRef sessionQueue) {
    if (!service) return nullptr;
    auto entry = vorn::KRRegistry::shared().entryForID(service->registryID());
    if (!entry) return nullptr;
    return std::make_shared<DGHIDLumbrelService>(std::move(service), std::move(managerQueue), std::move(sessionQueue),
                                                 std::move(entry));
}

DGHIDLumbrelService::DGHIDLumbrelService(ServiceRef service, QueueRef managerQueue, QueueRef sessionQueue,
                                         std::shared_ptr<vorn::KRRegistryEntry> entry)
    : DGHIDService(std::move(service), std::move(managerQueue), std::move(sessionQueue)), entry_(std::move(entry)) {
    usagePage_ = 0xFF00;
    usage_ = 0x11;
    firmwareRevision_ = _versionForKey("kBTFirmwareRevisionKey");
    hardwareRevision_ = _versionForKey("kBTHardwareRevisionKey");
}

Value DGHIDLumbrelService::_versionForKey(const std::string& key) const {
    Value v = _propertyForKey(key);
    const std::string* text = v.asString();
    if (!text || text->empty()) return Value();
    std::string_view s = *text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return Value();
    return Value(n);
}

const char* DGHIDLumbrelService::lumbrelMessageName(std::uint32_t type) {
    switch (type) {
    case 0: return "Unknown";
    case 1: return "Scan Plan";
    case 2: return "Stim Setting";
    case 3: return "Stim Mode";
    case 4: return "Synv Mode";
    case 5: return "Host State";
    case 6: return "Host Ready";
    case 7: return "Tip State";
    default: return nullptr;
    }
}

const char* DGHIDLumbrelService::stringForMessageType(std::uint32_t type) const { return lumbrelMessageName(type); }

std::optional<vorn::Data> DGHIDLumbrelService::prepareBytes(const std::uint8_t* bytes, std::int64_t length,
                                                            std::uint32_t type) const {
    const std::uint32_t v =
        versionForFraming("Missing version for LM (0x%llX) because descriptor was not received or correctly parsed ",
                          "Lumbrel message version (%u) is not supported by LM (0x%llX)");
    if (!v) return std::nullopt;
    if (!bytes || length < 0) length = 0;
    // The frame's length field has 16 bits: a longer body would be cut short.
    if (length > kDGMaxLumbrelPayload) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Payload length (%lld) is larger than a lumbrel message can carry (%lld) for LM (0x%llX)",
                                    length, kDGMaxLumbrelPayload, senderID());
        return std::nullopt;
    }
    vorn::Data data{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(type & 0xFF),
                    static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>((length >> 8) & 0xFF)};
    if (length > 0) data.insert(data.end(), bytes, bytes + length);
    return data;
}

void DGHIDLumbrelService::dispatch(std::shared_ptr<DGHIDServiceReport> report) {
    if (!report) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Failed to dispatch report to LM (0x%llX) because report is nil", senderID());
        return;
    }
    const char* name = lumbrelMessageName(report->type());
    if (!lumbrelManagerQueue()) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Failed to dispatch <%{public}s> message to LM (0x%llX) because dispatch queue is nil",
                                    name ? name : "", senderID());
        return;
    }
    report->setTypeDescription(name ? name : "");
    // A dropped pending report already has its job scheduled: it takes this one.
    if (reportCache_.enqueue(std::move(report))) return;
    auto self = std::static_pointer_cast<DGHIDLumbrelService>(shared_from_this());
    lumbrelManagerQueue()->async([self] { self->runJob(); });
}

void DGHIDLumbrelService::runJob() {
    auto report = reportCache_.dequeue();
    if (!report) return;
    if (shouldSkipReport(*report)) {
        DGLoggingHIDService().debug("Skip sending duplicated report <%{public}s>", report->debugText());
        context_.updateWithReport(*report, true);
        return;
    }
    if (report->type() == static_cast<std::uint32_t>(DGLumbrelMessageType::HostReady) &&
        !context_.shouldSendHostReady()) {
        DGLoggingHIDService().notice("Skip sending host ready report <%{public}s> because %{public}s",
                                     report->debugText(), context_.debugText());
        return;
    }
    if (!report->log().empty()) DGLoggingHIDService().notice("%{public}s", report->log());
    const vorn::KRReturn r = entry_->setProperty(report->value(), report->key());
    const char* name = lumbrelMessageName(report->type());
    if (r != vorn::kKRReturnSuccess) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Failed to dispatch message for key <%{public}s> and type <%{public}s> with return code 0x%x",
                                    report->key(), name ? name : "", static_cast<unsigned>(r));
    } else {
        KernelTrace::emit(0x2B15009C, report->type());
        DGLoggingHIDService().debug("Successfully sent message for key <%{public}s> and type <%{public}s>",
                                    report->key(), name ? name : "");
        saveReportIfNeeded(report);
    }
    context_.updateWithReport(*report, r == vorn::kKRReturnSuccess);
}

bool DGHIDLumbrelService::shouldSkipReport(const DGHIDServiceReport& report) const {
    if (!isInSkipList(report.type())) return false;
    auto it = reportsToSkip_.find(report.type());
    return it != reportsToSkip_.end() && it->second->isEqualToReport(report);
}

void DGHIDLumbrelService::saveReportIfNeeded(const std::shared_ptr<DGHIDServiceReport>& report) {
    if (report && isInSkipList(report->type())) reportsToSkip_[report->type()] = report;
}

void DGHIDLumbrelService::resendDescriptor() {
    char log[96];
    std::snprintf(log, sizeof log, "Request to resend descriptor from lumbrel (0x%llX)",
                  static_cast<unsigned long long>(senderID()));
    dispatch(DGHIDServiceReport::reportWithType(0, "ResendDescriptor", Value(vorn::Data{}), log));
}

bool DGHIDLumbrelService::hasCachedDescriptor() const { return !_propertyForKey("LumbrelDescriptor").isNull(); }

void DGHIDLumbrelService::reset() {
    DGHIDService::reset();
    descriptor_.reset();
    setPressureMin(Value());
    setPressureMax(Value());
    setPressureUnit(Value());
}

void DGHIDLumbrelService::touchServiceDidPowerOff() {
    auto self = std::static_pointer_cast<DGHIDLumbrelService>(shared_from_this());
    if (lumbrelManagerQueue()) lumbrelManagerQueue()->async([self] { self->context_.reset(); });
}

void DGHIDLumbrelService::setPressure(Value& field, const Value& v, const char* what,
                                      void (DGHIDLumbrelServiceDelegate::*tell)(DGHIDLumbrelService&, const Value&)) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        KernelTrace::emit(kDGTraceError);
        char format[96];
        std::snprintf(format, sizeof format, "No delegate found for LM (0x%%llX). Skip setting pressure %s to %%f", what);
        DGLoggingHIDService().error(format, senderID(), v.doubleValue());
        return;
    }
    field = v;
    ((*delegate).*tell)(*this, v);
}

void DGHIDLumbrelService::setPressureMin(const Value& v) {
    setPressure(pressureMin_, v, "min", &DGHIDLumbrelServiceDelegate::lumbrelServiceDidChangePressureMin);
}
void DGHIDLumbrelService::setPressureMax(const Value& v) {
    setPressure(pressureMax_, v, "max", &DGHIDLumbrelServiceDelegate::lumbrelServiceDidChangePressureMax);
}
void DGHIDLumbrelService::setPressureUnit(const Value& v) {
    setPressure(pressureUnit_, v, "unit", &DGHIDLumbrelServiceDelegate::lumbrelServiceDidChangePressureUnit);
}

}  // namespace digitra
