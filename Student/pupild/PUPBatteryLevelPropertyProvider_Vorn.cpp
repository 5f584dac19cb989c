#include "PUPBatteryLevelPropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceHardware.h"

PUPBatteryLevelPropertyProvider_Vorn::~PUPBatteryLevelPropertyProvider_Vorn() { endUpdating(); }

void PUPBatteryLevelPropertyProvider_Vorn::beginUpdating() {
    if (observing_) return;
    vorn::DSDeviceHardware::current().setBatteryMonitoringEnabled(true);
    token_ = vorn::NotificationCenter::defaultCenter().addObserver(
        vorn::kDSBatteryLevelDidChangeNotification, nullptr, [weak = weak_from_this()](const vorn::Notification&) {
            if (auto self = std::static_pointer_cast<PUPBatteryLevelPropertyProvider_Vorn>(weak.lock()))
                self->batteryLevelDidChange();
        });
    batteryLevelDidChange();
    observing_ = true;
}

void PUPBatteryLevelPropertyProvider_Vorn::endUpdating() {
    if (!observing_) return;
    vorn::DSDeviceHardware::current().setBatteryMonitoringEnabled(false);
    vorn::NotificationCenter::defaultCenter().removeObserver(token_);
    observing_ = false;
}

void PUPBatteryLevelPropertyProvider_Vorn::batteryLevelDidChange() {
    onMainThread([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPBatteryLevelPropertyProvider_Vorn>(weak.lock()))
            self->setBatteryLevel(vorn::DSDeviceHardware::current().batteryLevel());
    });
}
