#include "DGHIDService.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

#include "Kernel/KRRegistry.h"

namespace digitra {

DGHIDService::DGHIDService(ServiceRef service, QueueRef lumbrelManagerQueue, QueueRef sessionFilterQueue)
    : service_(std::move(service)),
      lumbrelManagerQueue_(std::move(lumbrelManagerQueue)),
      sessionFilterQueue_(std::move(sessionFilterQueue)) {
    senderID_ = service_ ? service_->registryID() : 0;
}

QueueRef DGHIDService::sessionFilterQueue() const {
    std::lock_guard lock(queueMutex_);
    return sessionFilterQueue_;
}

void DGHIDService::setSessionFilterQueue(QueueRef queue) {
    std::lock_guard lock(queueMutex_);
    sessionFilterQueue_ = std::move(queue);
}

void DGHIDService::reset() { version_.store(0); }

bool DGHIDService::existsInRegistry() const { return vorn::KRRegistry::shared().exists(senderID_); }

vorn::Value DGHIDService::_propertyForKey(const std::string& key) const {
    return service_ ? service_->propertyForKey(key) : vorn::Value();
}

bool DGHIDService::setProperty(const vorn::Value& value, const std::string& key) {
    if (!service_ || value.isNull() || key.empty()) return false;
    return service_->setProperty(value, key);
}

std::uint64_t DGHIDService::_machTimeToMicrosec(std::uint64_t ticks) { return machTimeToMicrosec(ticks); }

std::uint32_t DGHIDService::versionForFraming(const char* missingFormat, const char* unsupportedFormat) const {
    const std::uint32_t v = version();
    if (v == 1 || v == 2) return v;
    vorn::KernelTrace::emit(kDGTraceError);
    if (v == 0) DGLoggingHIDService().error(missingFormat, senderID());
    else DGLoggingHIDService().error(unsupportedFormat, v, senderID());
    return 0;
}

std::optional<vorn::Data> DGHIDService::prepareBytes(const std::uint8_t*, std::int64_t, std::uint32_t) const {
    return std::nullopt;
}

void DGHIDService::dispatch(std::shared_ptr<DGHIDServiceReport>) {}

const char* DGHIDService::stringForMessageType(std::uint32_t) const { return nullptr; }

}  // namespace digitra
