#include "PUPBatteryLevelPropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPBatteryLevelPropertyProvider::key() const { return OVKDeviceBatteryLevelKey; }

float PUPBatteryLevelPropertyProvider::batteryLevel() const { return float(value().asReal() ? *value().asReal() : -1.0); }

void PUPBatteryLevelPropertyProvider::setBatteryLevel(float level) {
    if (level == batteryLevel()) return;
    setValue(double(level));
}
