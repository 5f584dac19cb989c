#include "DeviceServices/DSVolumeController.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

#include <algorithm>

namespace vorn {

float DSVolumeController::volumeFromState() {
    auto volume = DSDeviceState::read().real(kDSVolumeKey).value_or(0.5);
    return float(std::clamp(volume, 0.0, 1.0));
}

std::shared_ptr<DSVolumeController> DSVolumeController::make() {
    std::shared_ptr<DSVolumeController> controller(new DSVolumeController());
    controller->volume_ = volumeFromState();
    auto token = SystemNotificationCenter::shared().registerObserver(
        kDSVolumeNotificationName, nullptr, [weak = std::weak_ptr<DSVolumeController>(controller)](const SystemNotification&) {
            if (auto self = weak.lock()) self->reload();
        });
    if (token) controller->token_ = *token;
    else {
        static const Logger log("com.quorvin.deviceservices", "Volume");
        log.error("Unable to watch the volume: %{public}@", token.error().description());
    }
    return controller;
}

DSVolumeController::~DSVolumeController() {
    if (token_ != -1) (void)SystemNotificationCenter::shared().cancel(token_);
}

void DSVolumeController::reload() {
    float volume = volumeFromState();
    if (volume == volume_) return;
    volume_ = volume;
    if (auto delegate = delegate_.lock()) delegate->volumeControllerVolumeValueDidChange(*this, volume);
}

}  // namespace vorn
