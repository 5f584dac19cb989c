#include "Kernel/KRTimestampSyncDriver.h"

#include "HID/HIDClock.h"

namespace vorn {

std::shared_ptr<KRTimestampSyncDriver> KRTimestampSyncDriver::make(std::uint64_t registryID) {
    return std::make_shared<KRTimestampSyncDriver>(registryID);
}

KRTimestampSyncDriver::KRTimestampSyncDriver(std::uint64_t registryID)
    : KRRegistryEntry(registryID, kKRTimestampSyncDriverName) {}

KRTimestampSyncDriver::~KRTimestampSyncDriver() { timer_.cancel(); }

KRReturn KRTimestampSyncDriver::setConnectionProperties(const Dictionary& properties) {
    KRReturn r = KRRegistryEntry::setConnectionProperties(properties);
    if (r != kKRReturnSuccess) return r;
    std::lock_guard lock(pulseMutex_);
    if (auto count = properties.number("Timestamp Sync Count")) count_ = *count;
    storeProperty("Timestamp Sync Count", Value(count_));
    const std::int64_t period = properties.number("Timestamp Sync Period").value_or(period_);
    if (period == period_ && timer_) return kKRReturnSuccess;
    timer_.cancel();
    period_ = period;
    if (period_ > 0) {
        std::weak_ptr<KRRegistryEntry> weak = weak_from_this();
        timer_ = RunLoop::main().every(static_cast<double>(period_) / 1000.0, [weak] {
            if (auto self = weak.lock()) static_cast<KRTimestampSyncDriver&>(*self).pulse();
        });
    }
    return kKRReturnSuccess;
}

void KRTimestampSyncDriver::setPulseHandler(PulseHandler handler) {
    std::lock_guard lock(pulseMutex_);
    handler_ = std::move(handler);
}

bool KRTimestampSyncDriver::isPulsing() const {
    std::lock_guard lock(pulseMutex_);
    return period_ > 0 && timer_.isValid();
}

std::int64_t KRTimestampSyncDriver::periodMilliseconds() const {
    std::lock_guard lock(pulseMutex_);
    return period_;
}

void KRTimestampSyncDriver::pulse() {
    PulseHandler handler;
    std::uint64_t ms = HIDClock::ticksToMilliseconds(HIDClock::now(), HIDClock::timebase());
    std::int64_t count = 0;
    {
        std::lock_guard lock(pulseMutex_);
        count = ++count_;
        storeProperty("Timestamp Sync Count", Value(count));
        storeProperty("Last Timestamp Sync", Value(static_cast<std::int64_t>(ms)));
        handler = handler_;
    }
    if (handler) handler(ms, count);
}

}  // namespace vorn
