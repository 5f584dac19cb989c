// Loads a HID plug-in (a shared object) and finds its exported entry points.
//
//   auto plugin = HIDPlugin::load("build/.../FendletServiceFilter.so");
//   if (!plugin) log.error("%@", plugin.error());
//   auto filterClass = (*plugin)->serviceFilterClass("FendletServiceFilter");
//
// Plug-ins are never unloaded: filters made by them may outlive the handle.
#pragma once

#include "Foundation/Error.h"
#include "HID/HIDServiceFilterClass.h"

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

    HIDPlugin(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

private:
    std::string path_;
    void* handle_;
};

}  // namespace vorn
