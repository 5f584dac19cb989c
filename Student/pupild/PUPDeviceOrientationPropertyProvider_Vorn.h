// The physical orientation: the state of "com.quorvin.rearwickd.orientation",
// registered (main queue) while updating; back to 0 at the end.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <cstdint>

class PUPDeviceOrientationPropertyProvider_Vorn : public PUPDevicePropertyProvider {
public:
    PUPDeviceOrientationPropertyProvider_Vorn() : PUPDevicePropertyProvider(vorn::Value(std::int64_t(0))) {}
    ~PUPDeviceOrientationPropertyProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void updateDeviceOrientation();

private:
    std::int32_t token_ = -1;
};
