// The device's display providers: the displays provider (with its own
// interface-orientation provider), a new interface-orientation provider on
// every call, and static width, height and scale factor of the first display
// at the time of the call.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <memory>

class PUPDisplayMonitor_Vorn {
public:
    PUPDisplayMonitor_Vorn();
    std::shared_ptr<PUPDevicePropertyProviding> interfaceOrientationProvider() const;
    const std::shared_ptr<PUPDevicePropertyProviding>& displaysProvider() const { return displaysProvider_; }
    void setDisplaysProvider(std::shared_ptr<PUPDevicePropertyProviding> provider) { displaysProvider_ = std::move(provider); }
    std::shared_ptr<PUPDevicePropertyProviding> displayWidthProvider() const;
    std::shared_ptr<PUPDevicePropertyProviding> displayHeightProvider() const;
    std::shared_ptr<PUPDevicePropertyProviding> displayScaleFactorProvider() const;

private:
    std::shared_ptr<PUPDevicePropertyProviding> displaysProvider_;
};
