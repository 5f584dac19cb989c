// The charging state: 1 unplugged, 2 charging, 3 full, 0 unknown; stored only on a change.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <cstdint>

class PUPChargingStatePropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPChargingStatePropertyProvider() : PUPDevicePropertyProvider(vorn::Value(std::int64_t(0))) {}
    std::string key() const override;
    std::uint64_t chargingState() const;
    void setChargingState(std::uint64_t state);
    // The platform's battery state as a charging state: 1, 2 and 3 stay, anything else is 0.
    static std::uint64_t chargingStateForBatteryState(std::uint64_t batteryState);
};
