#include "HID/HIDPlugin.h"

#include <dlfcn.h>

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
