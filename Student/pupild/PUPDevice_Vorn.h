// The device of this platform: the base providers followed by the 27 platform
// ones (33 in all, each key once).
//
//   auto keys = PUPDevice_Vorn::providers();   // made once, shared by the process
#pragma once

#include "PUPDevice.h"

class PUPDeviceLockProvider;

class PUPDevice_Vorn : public PUPDevice {
public:
    explicit PUPDevice_Vorn(std::string identifier) : PUPDevice(std::move(identifier), providers()) {}
    static const ProviderList& providers();
    // The process-wide device lock provider behind the lock-state and passcode keys.
    static const std::shared_ptr<PUPDeviceLockProvider>& deviceLockProvider();
};
