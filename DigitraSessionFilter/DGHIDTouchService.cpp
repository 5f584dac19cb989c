#include "DGHIDTouchService.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

namespace digitra {

using vorn::KernelTrace;

std::shared_ptr<DGHIDTouchService> DGHIDTouchService::make(ServiceRef service, QueueRef managerQueue,
                                                           QueueRef sessionQueue) {
    if (!service) return nullptr;
    return std::make_shared<DGHIDTouchService>(std::move(service), std::move(managerQueue), std::move(sessionQueue));
}

DGHIDTouchService::DGHIDTouchService(ServiceRef service, QueueRef managerQueue, QueueRef sessionQueue)
    : DGHIDService(std::move(service), std::move(managerQueue), std::move(sessionQueue)) {
    usagePage_ = 0x0D;
    usage_ = 0x20;
}

void DGHIDTouchService::willPowerOn() { lastWillPowerOnTimeUs_ = nowMicrosec(); }

void DGHIDTouchService::deviceIsReady() {
    setAvailable(true);
    if (lastWillPowerOnTimeUs_ != 0) KernelTrace::emit(0x2B15003C, nowMicrosec() - lastWillPowerOnTimeUs_);
}

void DGHIDTouchService::didPowerOff() { setAvailable(false); }

const char* DGHIDTouchService::touchMessageName(std::uint32_t type) {
    switch (type) {
    case 0: return "Unknown";
    case 1: return "Stim Plan";
    case 2: return "Stim Settings";
    case 3: return "Descriptor";
    case 4: return "Disconnected";
    default: return nullptr;
    }
}

const char* DGHIDTouchService::stringForMessageType(std::uint32_t type) const { return touchMessageName(type); }

std::optional<vorn::Data> DGHIDTouchService::prepareBytes(const std::uint8_t* bytes, std::int64_t length,
                                                          std::uint32_t type) const {
    if (!versionForFraming("Missing version for DG (0x%llX) because descriptor was not received or correctly parsed ",
                           "Quorvin HID accessory version (%u) is not supported by DG (0x%llX)"))
        return std::nullopt;
    vorn::Data data{static_cast<std::uint8_t>(type & 0xFF), static_cast<std::uint8_t>((type >> 8) & 0xFF)};
    if (bytes && length >= 1) data.insert(data.end(), bytes, bytes + length);
    return data;
}

void DGHIDTouchService::dispatch(std::shared_ptr<DGHIDServiceReport> report) {
    if (!report) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Failed to dispatch report to DG (0x%llX) because report is nil", senderID());
        return;
    }
    const char* name = touchMessageName(report->type());
    if (!lumbrelManagerQueue()) {
        KernelTrace::emit(kDGTraceError);
        DGLoggingHIDService().error("Failed to dispatch <%{public}s> message to DG (0x%llX) because dispatch queue is nil",
                                    name ? name : "", senderID());
        return;
    }
    report->setTypeDescription(name ? name : "");
    // The job keeps the wrapper, and with it the raw service, alive.
    auto self = std::static_pointer_cast<DGHIDTouchService>(shared_from_this());
    lumbrelManagerQueue()->async([self, report] {
        if (!report->log().empty()) DGLoggingHIDService().notice("%{public}s", report->log());
        self->setProperty(report->value(), report->key());
        KernelTrace::emit(0x2B150098, report->type());
        const char* n = touchMessageName(report->type());
        DGLoggingHIDService().debug("Successfully sent message for key <%{public}s> and type <%{public}s>",
                                    report->key(), n ? n : "");
    });
}

}  // namespace digitra
