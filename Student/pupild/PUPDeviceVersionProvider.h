// The system's build and marketing versions as two static providers.
#pragma once

#include "PUPStaticPropertyProvider.h"

#include <memory>

class PUPDeviceVersionProvider {
public:
    PUPDeviceVersionProvider();
    const std::shared_ptr<PUPDevicePropertyProviding>& buildVersionProvider() const { return buildVersionProvider_; }
    const std::shared_ptr<PUPDevicePropertyProviding>& systemVersionProvider() const { return systemVersionProvider_; }

private:
    std::shared_ptr<PUPDevicePropertyProviding> buildVersionProvider_;
    std::shared_ptr<PUPDevicePropertyProviding> systemVersionProvider_;
};
