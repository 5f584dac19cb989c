#include "PUPChargingStatePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPChargingStatePropertyProvider::key() const { return OVKDeviceChargingStateKey; }

std::uint64_t PUPChargingStatePropertyProvider::chargingState() const {
    auto v = value();
    return v.asInteger() ? std::uint64_t(*v.asInteger()) : 0;
}

void PUPChargingStatePropertyProvider::setChargingState(std::uint64_t state) {
    if (state == chargingState()) return;
    setValue(std::int64_t(state));
}

std::uint64_t PUPChargingStatePropertyProvider::chargingStateForBatteryState(std::uint64_t batteryState) {
    return batteryState >= 1 && batteryState <= 3 ? batteryState : 0;
}
