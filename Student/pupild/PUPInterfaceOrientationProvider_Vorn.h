// The interface orientation of the front scene, through an
// OVKInterfaceOrientationMonitor while monitoring; 0 while not.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include "OrvelleKit/OVKInterfaceOrientationMonitor.h"

#include <cstdint>
#include <memory>

class PUPInterfaceOrientationProvider_Vorn : public PUPDevicePropertyProvider {
public:
    PUPInterfaceOrientationProvider_Vorn() : PUPDevicePropertyProvider(vorn::Value(std::int64_t(0))) {}
    ~PUPInterfaceOrientationProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    std::uint64_t interfaceOrientation() const { return interfaceOrientation_; }
    void updateOrientation(std::uint64_t orientation);

private:
    bool monitoring_ = false;
    std::uint64_t interfaceOrientation_ = 0;
    std::shared_ptr<OVKInterfaceOrientationMonitor> monitor_;
    vorn::ObservationToken token_;
};
