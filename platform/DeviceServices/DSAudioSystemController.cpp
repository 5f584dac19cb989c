#include "DeviceServices/DSAudioSystemController.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/Immortal.h"
#include "Foundation/NotificationCenter.h"
#include "KIP/SystemNotificationCenter.h"

namespace vorn {

DSAudioSystemController& DSAudioSystemController::shared() {
    static Immortal<DSAudioSystemController> controller;  // lives for the process
    return controller.value;
}

std::optional<Dictionary> DSAudioSystemController::pickedRoute() const {
    auto state = DSDeviceState::read();
    if (const auto* route = state.dictionary(kDSPickedRouteKey)) return *route;
    return std::nullopt;
}

void DSAudioSystemController::beginGeneratingNotifications() {
    if (clients_++ > 0) return;
    auto token = SystemNotificationCenter::shared().registerObserver(
        kDSPickedRouteNotificationName, nullptr, [this](const SystemNotification&) {
            NotificationCenter::defaultCenter().post(kDSActiveAudioRouteDidChangeNotification, this);
        });
    if (token) token_ = *token;
}

void DSAudioSystemController::endGeneratingNotifications() {
    if (clients_ == 0 || --clients_ > 0) return;
    if (token_ != -1) (void)SystemNotificationCenter::shared().cancel(token_);
    token_ = -1;
}

}  // namespace vorn
