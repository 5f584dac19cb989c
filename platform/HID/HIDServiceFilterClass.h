// What a service-filter plug-in exports: a function with C linkage named
// "<PrincipalClass>Factory" that answers the plug-in's class record.
//
//   extern "C" const vorn::HIDServiceFilterClass* FendletServiceFilterFactory();
//
// The host checks interfaceVersion, asks matchService for every service (a
// matching filter sets *score and answers true) and calls create for each
// service it accepts; create answers nullptr when the service cannot be filtered.
// The plug-in stays loaded for the life of the process.
#pragma once

#include "Foundation/Value.h"
#include "HID/HIDEventService.h"
#include "HID/HIDServiceFilter.h"

#include <cstdint>
#include <memory>

namespace vorn {

inline constexpr std::uint32_t kHIDServiceFilterInterfaceVersion = 1;

struct HIDServiceFilterClass {
    std::uint32_t interfaceVersion;
    const char* principalClass;
    bool (*matchService)(const std::shared_ptr<HIDEventService>& service, const Dictionary& options,
                         std::int64_t* score);
    std::shared_ptr<HIDServiceFilter> (*create)(const std::shared_ptr<HIDEventService>& service);
};

using HIDServiceFilterFactoryFunction = const HIDServiceFilterClass* (*)();

}  // namespace vorn
