// The session filter instance the HID event system makes through the
// exported factory: the function table pointer first (the instance pointer is
// the interface pointer the host holds), a reference count, the session, the
// "LogLevel" client property and, while open, the managers: the stylus
// manager, then the usage analytics manager.
//
//   void* instance = DGSessionFilterFactory(nullptr, typeID);      // count 1
//   auto* table = *static_cast<const vorn::HIDSessionFilterInterface* const*>(instance);
//   table->open(instance, session, 0);
//   table->release(instance);                                      // destroys at 0
//
// The host calls the slots one at a time on the session's queue; the
// instance takes no locks.
#pragma once

#include "DGSessionFilterManager.h"

#include "Foundation/UUID.h"
#include "HID/HIDSessionFilter.h"
#include "Log/Log.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" const vorn::HIDSessionFilterInterface sDGSessionFilterFtbl;

namespace digitra {

inline constexpr const char* kDGSessionFilterFactoryID = "CFBB2DEB-9813-406D-A88F-617D1B25F77D";
inline constexpr std::int32_t kDGDefaultLogLevel = 5;

struct DGSessionFilter {
    const vorn::HIDSessionFilterInterface* table = &sDGSessionFilterFtbl;
    vorn::UUID factoryID;
    std::uint32_t refCount = 1;
    vorn::HIDSession* session = nullptr;
    std::int32_t logLevel = kDGDefaultLogLevel;
    std::vector<std::shared_ptr<DGSessionFilterManager>> managers;

    static void* factory(const void* allocator, const std::uint8_t typeID[16]);
    static DGSessionFilter* from(void* self) { return static_cast<DGSessionFilter*>(self); }

    static std::int32_t queryInterface(void* self, const std::uint8_t interfaceID[16], void** out);
    static std::uint32_t addRef(void* self);
    static std::uint32_t release(void* self);
    static EventRef filter(void* self, const ServiceRef& service, EventRef event);
    static EventRef copyEvent(void* self, std::uint32_t type, const EventRef& matching, std::uint32_t options);
    static bool open(void* self, vorn::HIDSession* session, std::uint32_t options);
    static void close(void* self, vorn::HIDSession* session, std::uint32_t options);
    static void registerDisplay(void* self, void* display);
    static void unregisterDisplay(void* self, void* display);
    static void registerService(void* self, const ServiceRef& service);
    static void unregisterService(void* self, const ServiceRef& service);
    static void scheduleWithDispatchQueue(void* self, const QueueRef& queue);
    static void unscheduleFromDispatchQueue(void* self, const QueueRef& queue);
    static vorn::Value getPropertyForClient(void* self, const std::string& key,
                                           const std::shared_ptr<vorn::HIDConnection>& client);
    static void setPropertyForClient(void* self, const std::string& key, const vorn::Value& value,
                                     const std::shared_ptr<vorn::HIDConnection>& client);
};

// The log level a syslog-style priority stands for (5 notice, 7 debug).
vorn::LogLevel logLevelForPriority(std::int32_t priority);

}  // namespace digitra
