// Loads a HID plug-in (a shared object) and finds its exported entry points.
//
//   auto plugin = HIDPlugin::load("build/.../FendletServiceFilter.so");
//   if (!plugin) log.error("%@", plugin.error());
//   auto filterClass = (*plugin)->serviceFilterClass("FendletServiceFilter");
//
// Plug-ins are never unloaded: filters made by them may outlive the handle.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/UUID.h"
#include "HID/HIDServiceFilterClass.h"
#include "HID/HIDSessionFilter.h"

#include <memory>
#include <string>

namespace vorn {

inline constexpr const char* kHIDPluginErrorDomain = "com.quorvin.hid.plugin";

class HIDPlugin {
public:
    enum ErrorCode : std::int64_t { LoadFailed = 1, MissingSymbol = 2, WrongInterface = 3 };

    static Expected<std::shared_ptr<HIDPlugin>> load(const std::string& path);

    const std::string& path() const { return path_; }
    // The address of an exported symbol, or nullptr.
    void* symbol(const std::string& name) const;
    // Calls "<principalClass>Factory" and checks the record it answers.
    Expected<const HIDServiceFilterClass*> serviceFilterClass(const std::string& principalClass) const;

    // The session-filter factory the plug-in exports under `name`.
    Expected<HIDSessionFilterFactoryFunction> sessionFilterFactory(
        const std::string& name = "DGSessionFilterFactory") const;

    // The platform's plug-in registry: instances registered under their
    // factory UUID while they live. Thread-safe.
    static void registerInstance(const UUID& factoryID);
    static void unregisterInstance(const UUID& factoryID);
    static std::size_t instanceCount(const UUID& factoryID);

    HIDPlugin(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

private:
    std::string path_;
    void* handle_;
};

}  // namespace vorn
