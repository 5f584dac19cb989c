// The session filter's wrapper of a raw HID service: its sender id,
// availability and the message version of its pair, the queues its writes
// run on, and the framing of messages for its side (subclasses).
//
// Fields are set on the session queue; the version and the availability are
// also read on the queues that frame messages (the manager's, a tip state
// machine's), so they are atomic.
#pragma once

#include "DGHIDServiceReport.h"
#include "DGSessionFilterManager.h"

#include "Foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace digitra {

class DGHIDService : public std::enable_shared_from_this<DGHIDService> {
public:
    enum class Kind { Base, Touch, Lumbrel };

    DGHIDService(ServiceRef service, QueueRef lumbrelManagerQueue, QueueRef sessionFilterQueue);
    virtual ~DGHIDService() = default;

    virtual Kind kind() const { return Kind::Base; }
    std::uint64_t senderID() const { return senderID_; }
    bool isAvailable() const { return available_.load(); }
    void setAvailable(bool available) { available_.store(available); }
    std::uint32_t primaryUsagePage() const { return usagePage_; }
    std::uint32_t primaryUsage() const { return usage_; }
    // The message version (1 or 2), or 0 while none is set.
    std::uint32_t version() const { return version_.load(); }
    void setVersion(std::uint32_t version) { version_.store(version); }
    const ServiceRef& service() const { return service_; }
    QueueRef sessionFilterQueue() const;
    void setSessionFilterQueue(QueueRef queue);
    const QueueRef& lumbrelManagerQueue() const { return lumbrelManagerQueue_; }

    bool isEqualToService(const vorn::HIDEventService* service) const { return service && service == service_.get(); }
    virtual void reset();
    bool existsInRegistry() const;
    vorn::Value _propertyForKey(const std::string& key) const;
    bool setProperty(const vorn::Value& value, const std::string& key);
    static std::uint64_t _machTimeToMicrosec(std::uint64_t ticks);

    // The framed message, or nothing (logged) when it cannot be framed.
    virtual std::optional<vorn::Data> prepareBytes(const std::uint8_t* bytes, std::int64_t length,
                                                   std::uint32_t type) const;
    virtual void dispatch(std::shared_ptr<DGHIDServiceReport> report);
    // The name of a message type of this side, or null when it has none.
    virtual const char* stringForMessageType(std::uint32_t type) const;

protected:
    // The message version framing needs (1 or 2); 0, logged with the side's
    // texts, when there is none or another.
    std::uint32_t versionForFraming(const char* missingFormat, const char* unsupportedFormat) const;

    std::uint32_t usagePage_ = 0;
    std::uint32_t usage_ = 0;

private:
    ServiceRef service_;
    std::uint64_t senderID_ = 0;
    std::atomic<bool> available_{true};
    std::atomic<std::uint32_t> version_{0};
    QueueRef lumbrelManagerQueue_;
    mutable std::mutex queueMutex_;
    QueueRef sessionFilterQueue_;
};

}  // namespace digitra
