// A HID service of the event system: one device function with its registry id
// (the sender id of its events), its usage pairs and its properties.
//
//   auto service = HIDEventService::make(0x100000123, {{"DeviceUsagePairs", pairs}});
//   service->conformsToUsagePage(13, 5);
//   service->setProperty(Value(true), "KeyboardEnabled");
//
// A service conforms to a usage pair listed in "DeviceUsagePairs" or given by
// "PrimaryUsagePage"/"PrimaryUsage". Properties may be read and set from any
// thread. Subclasses (device back ends, tests) may refuse a property write.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vorn {

class HIDEvent;

namespace HIDServiceKey {
inline constexpr const char* DeviceUsagePairs = "DeviceUsagePairs";
inline constexpr const char* DeviceUsagePage = "DeviceUsagePage";
inline constexpr const char* DeviceUsage = "DeviceUsage";
inline constexpr const char* PrimaryUsagePage = "PrimaryUsagePage";
inline constexpr const char* PrimaryUsage = "PrimaryUsage";
}  // namespace HIDServiceKey

class HIDEventService {
public:
    explicit HIDEventService(std::uint64_t registryID, Dictionary properties = {});
    virtual ~HIDEventService() = default;
    static std::shared_ptr<HIDEventService> make(std::uint64_t registryID, Dictionary properties = {});

    std::uint64_t registryID() const { return registryID_; }

    virtual bool conformsToUsagePage(std::uint32_t usagePage, std::uint32_t usage) const;
    // A null Value when the service has no such property.
    virtual Value propertyForKey(std::string_view key) const;
    // Answers whether the service took the value.
    virtual bool setProperty(Value value, const std::string& key);

    Dictionary properties() const;

    // Output events the event system sends to the device through this service
    // (e.g. a corrected copy of a digitizer event); the host's handler gets them.
    using OutputEventHandler = std::function<void(std::shared_ptr<HIDEvent>)>;
    void setOutputEventHandler(OutputEventHandler handler);
    virtual void setOutputEvent(std::shared_ptr<HIDEvent> event);
    // Called with every property write that the service took (hosts record them).
    using PropertyWriteObserver = std::function<void(const std::string& key, const Value& value)>;
    void setPropertyWriteObserver(PropertyWriteObserver observer);
    // "HIDEventService(0x<id>, <primary page>:<primary usage>)"
    std::string description() const;

private:
    std::uint64_t registryID_;
    mutable std::mutex mutex_;
    Dictionary properties_;
    OutputEventHandler outputHandler_;
    PropertyWriteObserver writeObserver_;
};

// {"DeviceUsagePage": page, "DeviceUsage": usage}, the entry of "DeviceUsagePairs".
Value makeUsagePair(std::uint32_t usagePage, std::uint32_t usage);

}  // namespace vorn
