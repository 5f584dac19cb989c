// The exports of the plug-in file: its identification and the factory the
// event host calls to reach the principal class.
#include "FendletServiceFilter.h"

#include "HID/HIDServiceFilterClass.h"

namespace {

bool matchService(const std::shared_ptr<vorn::HIDEventService>& service, const vorn::Dictionary& options,
                  std::int64_t* score) {
    return fendlet::FendletServiceFilter::matchService(service, options, score);
}

std::shared_ptr<vorn::HIDServiceFilter> create(const std::shared_ptr<vorn::HIDEventService>& service) {
    return fendlet::FendletServiceFilter::make(service);
}

constexpr vorn::HIDServiceFilterClass kFilterClass{vorn::kHIDServiceFilterInterfaceVersion, "FendletServiceFilter",
                                                   &matchService, &create};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char FendletServiceFilterVersionString[] =
    "@(#)PROGRAM:FendletServiceFilter  PROJECT:FendletServiceFilter-19\n";
extern "C" __attribute__((visibility("default"))) const double FendletServiceFilterVersionNumber = 19.0;

extern "C" __attribute__((visibility("default"))) const vorn::HIDServiceFilterClass* FendletServiceFilterFactory() {
    return &kFilterClass;
}
