#include "DGSessionFilter.h"

#include "DGAnalyticsFilterManager.h"
#include "DGLogging.h"
#include "DGLumbrelManager.h"

#include "HID/HIDPlugin.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) const vorn::HIDSessionFilterInterface sDGSessionFilterFtbl = {
    nullptr,
    &digitra::DGSessionFilter::queryInterface,
    &digitra::DGSessionFilter::addRef,
    &digitra::DGSessionFilter::release,
    &digitra::DGSessionFilter::filter,
    &digitra::DGSessionFilter::filter,
    &digitra::DGSessionFilter::copyEvent,
    &digitra::DGSessionFilter::open,
    &digitra::DGSessionFilter::close,
    &digitra::DGSessionFilter::registerDisplay,
    &digitra::DGSessionFilter::unregisterDisplay,
    &digitra::DGSessionFilter::registerService,
    &digitra::DGSessionFilter::unregisterService,
    &digitra::DGSessionFilter::scheduleWithDispatchQueue,
    &digitra::DGSessionFilter::unscheduleFromDispatchQueue,
    &digitra::DGSessionFilter::getPropertyForClient,
    &digitra::DGSessionFilter::setPropertyForClient,
};

namespace digitra {

namespace {
vorn::UUID uuid(const char* text) { return *vorn::UUID::fromString(text); }
vorn::UUID uuidFromBytes(const std::uint8_t bytes[16]) {
    std::array<std::uint8_t, 16> b{};
    std::memcpy(b.data(), bytes, 16);
    return vorn::UUID(b);
}
}  // namespace

vorn::LogLevel logLevelForPriority(std::int32_t priority) {
    if (priority <= 3) return vorn::LogLevel::Error;
    if (priority <= 5) return vorn::LogLevel::Default;
    if (priority == 6) return vorn::LogLevel::Info;
    return vorn::LogLevel::Debug;
}

void* DGSessionFilter::factory(const void*, const std::uint8_t typeID[16]) {
    if (!typeID || uuidFromBytes(typeID) != uuid(vorn::kHIDSessionFilterTypeID)) return nullptr;
    auto* instance = new DGSessionFilter{};
    instance->factoryID = uuid(kDGSessionFilterFactoryID);
    vorn::HIDPlugin::registerInstance(instance->factoryID);
    return instance;
}

std::int32_t DGSessionFilter::queryInterface(void* self, const std::uint8_t interfaceID[16], void** out) {
    const vorn::UUID id = uuidFromBytes(interfaceID);
    if (id == uuid(vorn::kHIDSessionFilterInterfaceID) || id == uuid(vorn::kHIDSessionFilterInterfaceIDv2) ||
        id == uuid(vorn::kHIDRootInterfaceID)) {
        addRef(self);
        if (out) *out = self;
        return 0;
    }
    if (out) *out = nullptr;
    return vorn::kHIDNoInterface;
}

std::uint32_t DGSessionFilter::addRef(void* self) { return ++from(self)->refCount; }

std::uint32_t DGSessionFilter::release(void* self) {
    DGSessionFilter* instance = from(self);
    const std::uint32_t count = --instance->refCount;
    if (count == 0) {
        close(self, instance->session, 0);
        vorn::HIDPlugin::unregisterInstance(instance->factoryID);
        delete instance;
    }
    return count;
}

EventRef DGSessionFilter::filter(void* self, const ServiceRef& service, EventRef event) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return event;
    for (auto& manager : instance->managers) event = manager->filterEvent(service, std::move(event));
    return event;
}

EventRef DGSessionFilter::copyEvent(void*, std::uint32_t, const EventRef&, std::uint32_t) { return nullptr; }

bool DGSessionFilter::open(void* self, vorn::HIDSession* session, std::uint32_t) {
    DGSessionFilter* instance = from(self);
    if (!session || instance->session) return false;
    DGLoggingSessionFilter().log(logLevelForPriority(instance->logLevel), "DGSessionFilter: Session opened");
    instance->session = session;
    instance->managers.push_back(DGLumbrelManager::make());
    instance->managers.push_back(std::make_shared<DGAnalyticsFilterManager>());
    return !instance->managers.empty();
}

void DGSessionFilter::close(void* self, vorn::HIDSession*, std::uint32_t) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return;
    instance->session = nullptr;
    // In list order; each goes now (nothing else holds a manager).
    for (auto& manager : instance->managers) manager.reset();
    instance->managers.clear();
    DGLoggingSessionFilter().log(logLevelForPriority(instance->logLevel), "DGSessionFilter: Session closed");
}

void DGSessionFilter::registerDisplay(void*, void*) {}
void DGSessionFilter::unregisterDisplay(void*, void*) {}

void DGSessionFilter::registerService(void* self, const ServiceRef& service) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return;
    for (auto& manager : instance->managers) manager->registerService(service);
}

void DGSessionFilter::unregisterService(void* self, const ServiceRef& service) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return;
    for (auto& manager : instance->managers) manager->unregisterService(service);
}

void DGSessionFilter::scheduleWithDispatchQueue(void* self, const QueueRef& queue) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return;
    QueueRef held = queue;
    for (auto& manager : instance->managers) manager->scheduleWithDispatchQueue(held);
}

void DGSessionFilter::unscheduleFromDispatchQueue(void* self, const QueueRef& queue) {
    DGSessionFilter* instance = from(self);
    if (!instance->session) return;
    QueueRef held = queue;
    for (auto& manager : instance->managers) manager->unscheduleWithDispatchQueue(held);
}

vorn::Value DGSessionFilter::getPropertyForClient(void* self, const std::string& key,
                                                  const std::shared_ptr<vorn::HIDConnection>&) {
    DGSessionFilter* instance = from(self);
    if (!instance->session || key != "LogLevel") return vorn::Value();
    return vorn::Value(instance->logLevel);
}

void DGSessionFilter::setPropertyForClient(void* self, const std::string& key, const vorn::Value& value,
                                           const std::shared_ptr<vorn::HIDConnection>&) {
    DGSessionFilter* instance = from(self);
    if (!instance->session || key != "LogLevel") return;
    if (value.isInteger() || value.isReal()) instance->logLevel = static_cast<std::int32_t>(value.integerValue());
}

}  // namespace digitra
