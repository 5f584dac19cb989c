#include "HID/HIDPlugin.h"

#include "Foundation/Immortal.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace vorn {

namespace {
Error pluginError(HIDPlugin::ErrorCode code, const std::string& path, const std::string& reason) {
    return Error(kHIDPluginErrorDomain, code,
                 Dictionary{{kLocalizedDescriptionKey, Value(reason)}, {kFilePathErrorKey, Value(path)}});
}
}  // namespace

Expected<std::shared_ptr<HIDPlugin>> HIDPlugin::load(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* reason = ::dlerror();
        return makeUnexpected(pluginError(LoadFailed, path, reason ? reason : "cannot load plug-in"));
    }
    return std::make_shared<HIDPlugin>(path, handle);
}

void* HIDPlugin::symbol(const std::string& name) const {
    return ::dlsym(handle_, name.c_str());
}

Expected<const HIDServiceFilterClass*> HIDPlugin::serviceFilterClass(const std::string& principalClass) const {
    const std::string name = principalClass + "Factory";
    void* address = symbol(name);
    if (!address) return makeUnexpected(pluginError(MissingSymbol, path_, "the plug-in does not export " + name));
    auto factory = reinterpret_cast<HIDServiceFilterFactoryFunction>(address);
    const HIDServiceFilterClass* record = factory();
    if (!record || record->interfaceVersion != kHIDServiceFilterInterfaceVersion || !record->matchService ||
        !record->create)
        return makeUnexpected(pluginError(WrongInterface, path_, name + " answers no usable service-filter class"));
    return record;
}

}  // namespace vorn

namespace vorn {

Expected<HIDSessionFilterFactoryFunction> HIDPlugin::sessionFilterFactory(const std::string& name) const {
    void* address = symbol(name);
    if (!address) return makeUnexpected(pluginError(MissingSymbol, path_, "the plug-in does not export " + name));
    return reinterpret_cast<HIDSessionFilterFactoryFunction>(address);
}

namespace {
struct InstanceRegistry {
    std::mutex mutex;
    std::map<UUID, std::size_t> counts;
};
InstanceRegistry& instances() {
    static Immortal<InstanceRegistry> registry;
    return registry.value;
}
}  // namespace

void HIDPlugin::registerInstance(const UUID& factoryID) {
    std::lock_guard lock(instances().mutex);
    ++instances().counts[factoryID];
}

void HIDPlugin::unregisterInstance(const UUID& factoryID) {
    std::lock_guard lock(instances().mutex);
    auto it = instances().counts.find(factoryID);
    if (it != instances().counts.end() && --it->second == 0) instances().counts.erase(it);
}

std::size_t HIDPlugin::instanceCount(const UUID& factoryID) {
    std::lock_guard lock(instances().mutex);
    auto it = instances().counts.find(factoryID);
    return it == instances().counts.end() ? 0 : it->second;
}

}  // namespace vorn
