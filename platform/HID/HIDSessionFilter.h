// The session-filter plug-in interface: a plug-in exports a factory with C
// linkage; the host calls it with the session-filter type and gets an instance
// whose first member points to the function table below. The host then calls
// every slot with that instance, one call at a time, on the session's queue.
//
//   using Factory = void* (*)(const void* allocator, const std::uint8_t typeID[16]);
//   void* instance = factory(nullptr, UUID::fromString(kHIDSessionFilterTypeID)->bytes().data());
//   auto* table = *static_cast<const HIDSessionFilterInterface* const*>(instance);
//   table->open(instance, session, 0);
//
// Events pass by reference: a slot that returns the event it was given passes
// it on; one that consumes it returns nullptr. An instance lives until release
// answers 0.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/UUID.h"
#include "Foundation/Value.h"
#include "HID/HIDConnection.h"
#include "HID/HIDEvent.h"
#include "HID/HIDEventService.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class HIDSession;  // the host's event session; opaque to filters

// The plug-in type the factory answers for, and the interfaces of the table.
inline constexpr const char* kHIDSessionFilterTypeID = "7F1A3AE6-3E3D-470A-BD15-A2DD7E1BB719";
inline constexpr const char* kHIDSessionFilterInterfaceID = "19D77441-BBC4-4511-9149-60572A0B015C";
inline constexpr const char* kHIDSessionFilterInterfaceIDv2 = "3DC35AA6-D35C-445B-9A59-CA03DA408B97";
inline constexpr const char* kHIDRootInterfaceID = "00000000-0000-0000-C000-000000000046";
inline constexpr std::int32_t kHIDNoInterface = static_cast<std::int32_t>(0x80000004u);

using HIDSessionFilterFactoryFunction = void* (*)(const void* allocator, const std::uint8_t typeID[16]);

struct HIDSessionFilterInterface {
    void* reserved;
    std::int32_t (*queryInterface)(void* self, const std::uint8_t interfaceID[16], void** out);
    std::uint32_t (*addRef)(void* self);
    std::uint32_t (*release)(void* self);
    std::shared_ptr<HIDEvent> (*filter)(void* self, const std::shared_ptr<HIDEventService>& service,
                                        std::shared_ptr<HIDEvent> event);
    std::shared_ptr<HIDEvent> (*filter2)(void* self, const std::shared_ptr<HIDEventService>& service,
                                         std::shared_ptr<HIDEvent> event);
    std::shared_ptr<HIDEvent> (*copyEvent)(void* self, std::uint32_t type, const std::shared_ptr<HIDEvent>& matching,
                                           std::uint32_t options);
    bool (*open)(void* self, HIDSession* session, std::uint32_t options);
    void (*close)(void* self, HIDSession* session, std::uint32_t options);
    void (*registerDisplay)(void* self, void* display);
    void (*unregisterDisplay)(void* self, void* display);
    void (*registerService)(void* self, const std::shared_ptr<HIDEventService>& service);
    void (*unregisterService)(void* self, const std::shared_ptr<HIDEventService>& service);
    void (*scheduleWithDispatchQueue)(void* self, const std::shared_ptr<DispatchQueue>& queue);
    void (*unscheduleFromDispatchQueue)(void* self, const std::shared_ptr<DispatchQueue>& queue);
    // A null Value when the key is not served.
    Value (*getPropertyForClient)(void* self, const std::string& key, const std::shared_ptr<HIDConnection>& client);
    void (*setPropertyForClient)(void* self, const std::string& key, const Value& value,
                                 const std::shared_ptr<HIDConnection>& client);
};

}  // namespace vorn
