// The device name (the system configuration's computer name): watched from
// beginUpdating to endUpdating; the name stays after the end. A watch that
// cannot be set up is logged and leaves the previous name (none at first).
#pragma once

#include "PUPDevicePropertyProvider.h"

#include "DeviceServices/DSComputerName.h"

#include <memory>

class PUPNamePropertyProvider : public PUPDevicePropertyProvider {
public:
    ~PUPNamePropertyProvider() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void deviceNameDidChange();

private:
    std::unique_ptr<vorn::DSComputerName> store_;
    bool failed_ = false;
};
