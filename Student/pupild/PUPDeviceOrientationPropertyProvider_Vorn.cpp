#include "PUPDeviceOrientationPropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "OrvelleKit/OVKConstants.h"

PUPDeviceOrientationPropertyProvider_Vorn::~PUPDeviceOrientationPropertyProvider_Vorn() { cancelSystemNotification(token_); }

std::string PUPDeviceOrientationPropertyProvider_Vorn::key() const { return OVKDeviceDeviceOrientationKey; }

void PUPDeviceOrientationPropertyProvider_Vorn::beginUpdating() {
    if (token_ != -1) return;
    std::optional<vorn::Error> error;
    token_ = registerSystemNotification(vorn::kDSOrientationNotificationName, [weak = weak_from_this()](const vorn::SystemNotification&) {
        if (auto self = std::static_pointer_cast<PUPDeviceOrientationPropertyProvider_Vorn>(weak.lock())) self->updateDeviceOrientation();
    }, error);
    if (token_ == -1) {
        log().error("Unable to register for %{public}@ notifications", key());
        return;
    }
    updateDeviceOrientation();
}

void PUPDeviceOrientationPropertyProvider_Vorn::endUpdating() {
    if (token_ == -1) return;
    cancelSystemNotification(token_);
    updateDeviceOrientation();
}

void PUPDeviceOrientationPropertyProvider_Vorn::updateDeviceOrientation() {
    std::int64_t orientation = 0;
    if (token_ != -1) {
        auto state = vorn::SystemNotificationCenter::shared().stateForToken(token_);
        if (state) orientation = std::int64_t(*state);
    }
    if (value() != vorn::Value(orientation)) setValue(orientation);
}
