#include "HID/HIDEventService.h"

#include <cstdio>

namespace vorn {

HIDEventService::HIDEventService(std::uint64_t registryID, Dictionary properties)
    : registryID_(registryID), properties_(std::move(properties)) {}

std::shared_ptr<HIDEventService> HIDEventService::make(std::uint64_t registryID, Dictionary properties) {
    return std::make_shared<HIDEventService>(registryID, std::move(properties));
}

bool HIDEventService::conformsToUsagePage(std::uint32_t usagePage, std::uint32_t usage) const {
    std::lock_guard lock(mutex_);
    if (properties_.number(HIDServiceKey::PrimaryUsagePage) == std::int64_t{usagePage} &&
        properties_.number(HIDServiceKey::PrimaryUsage) == std::int64_t{usage})
        return true;
    if (const Array* pairs = properties_.array(HIDServiceKey::DeviceUsagePairs)) {
        for (const Value& pair : *pairs) {
            const Dictionary* d = pair.asDictionary();
            if (d && d->number(HIDServiceKey::DeviceUsagePage) == std::int64_t{usagePage} &&
                d->number(HIDServiceKey::DeviceUsage) == std::int64_t{usage})
                return true;
        }
    }
    return false;
}

Value HIDEventService::propertyForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = properties_.find(key);
    return v ? *v : Value();
}

bool HIDEventService::setProperty(Value value, const std::string& key) {
    PropertyWriteObserver observer;
    {
        std::lock_guard lock(mutex_);
        properties_.set(key, value);
        observer = writeObserver_;
    }
    if (observer) observer(key, value);
    return true;
}

void HIDEventService::setOutputEventHandler(OutputEventHandler handler) {
    std::lock_guard lock(mutex_);
    outputHandler_ = std::move(handler);
}

void HIDEventService::setOutputEvent(std::shared_ptr<HIDEvent> event) {
    OutputEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = outputHandler_;
    }
    if (handler && event) handler(std::move(event));
}

void HIDEventService::setPropertyWriteObserver(PropertyWriteObserver observer) {
    std::lock_guard lock(mutex_);
    writeObserver_ = std::move(observer);
}

Dictionary HIDEventService::properties() const {
    std::lock_guard lock(mutex_);
    return properties_;
}

std::string HIDEventService::description() const {
    Dictionary p = properties();
    char text[96];
    std::snprintf(text, sizeof text, "HIDEventService(0x%llX, %lld:%lld)", static_cast<unsigned long long>(registryID_),
                  static_cast<long long>(p.integer(HIDServiceKey::PrimaryUsagePage)),
                  static_cast<long long>(p.integer(HIDServiceKey::PrimaryUsage)));
    return text;
}

Value makeUsagePair(std::uint32_t usagePage, std::uint32_t usage) {
    return Value(Dictionary{{HIDServiceKey::DeviceUsagePage, Value(usagePage)}, {HIDServiceKey::DeviceUsage, Value(usage)}});
}

}  // namespace vorn
