// The battery level, 0.0 to 1.0, or -1.0 when unknown; stored only on a change
// (exact float comparison).
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPBatteryLevelPropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPBatteryLevelPropertyProvider() : PUPDevicePropertyProvider(vorn::Value(-1.0)) {}
    std::string key() const override;
    float batteryLevel() const;
    void setBatteryLevel(float level);
};
