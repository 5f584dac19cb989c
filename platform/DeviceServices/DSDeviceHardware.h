// The device as hardware: its model, and its battery while battery monitoring
// is on. The battery is the first folder of DSDeviceSettings::powerSupplyPath()
// (sorted) whose "type" reads "Battery": level = "capacity" / 100, state from
// "status" (Discharging 1, Charging 2, Full 3, anything else 0). Switching
// monitoring on reads at once and then every 30 s on the main run loop's clock,
// posting kDSBatteryLevelDidChangeNotification / kDSBatteryStateDidChangeNotification
// (default center) on a real change. Off, or without a battery: level -1.0, state 0.
// A malformed capacity keeps the last level and is logged once.
//
//   auto& device = DSDeviceHardware::current();
//   device.setBatteryMonitoringEnabled(true);
//   float level = device.batteryLevel();
//
// Main thread only.
#pragma once

#include "Foundation/RunLoop.h"

#include <cstdint>
#include <string>

namespace vorn {

class DSDeviceHardware {
public:
    static constexpr double kBatteryPollInterval = 30.0;
    static DSDeviceHardware& current();

    std::string model() const;  // State.plist "Model", else "Vessa"

    bool isBatteryMonitoringEnabled() const { return monitoring_; }
    void setBatteryMonitoringEnabled(bool enabled);
    float batteryLevel() const { return monitoring_ ? level_ : -1.0f; }
    std::uint64_t batteryState() const { return monitoring_ ? state_ : 0; }

    // Reads the battery now (the poll's step).
    void readBattery();

private:
    bool monitoring_ = false;
    float level_ = -1.0f;
    std::uint64_t state_ = 0;
    TimerHandle poll_;
    bool loggedMalformed_ = false;
};

}  // namespace vorn
