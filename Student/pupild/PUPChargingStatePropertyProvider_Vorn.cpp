#include "PUPChargingStatePropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceHardware.h"

PUPChargingStatePropertyProvider_Vorn::~PUPChargingStatePropertyProvider_Vorn() { endUpdating(); }

void PUPChargingStatePropertyProvider_Vorn::beginUpdating() {
    if (observing_) return;
    vorn::DSDeviceHardware::current().setBatteryMonitoringEnabled(true);
    token_ = vorn::NotificationCenter::defaultCenter().addObserver(
        vorn::kDSBatteryStateDidChangeNotification, nullptr, [weak = weak_from_this()](const vorn::Notification&) {
            if (auto self = std::static_pointer_cast<PUPChargingStatePropertyProvider_Vorn>(weak.lock()))
                self->batteryStateDidChange();
        });
    batteryStateDidChange();
    observing_ = true;
}

void PUPChargingStatePropertyProvider_Vorn::endUpdating() {
    if (!observing_) return;
    vorn::DSDeviceHardware::current().setBatteryMonitoringEnabled(false);
    vorn::NotificationCenter::defaultCenter().removeObserver(token_);
    observing_ = false;
}

void PUPChargingStatePropertyProvider_Vorn::batteryStateDidChange() {
    onMainThread([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPChargingStatePropertyProvider_Vorn>(weak.lock()))
            self->setChargingState(chargingStateForBatteryState(vorn::DSDeviceHardware::current().batteryState()));
    });
}
