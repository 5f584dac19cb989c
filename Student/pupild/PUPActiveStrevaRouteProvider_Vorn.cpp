#include "PUPActiveStrevaRouteProvider_Vorn.h"

#include "PUPMediaRouteAdditions.h"

#include "DeviceServices/DSAudioSystemController.h"
#include "DeviceServices/DSConstants.h"
#include "OrvelleKit/OVKConstants.h"

PUPActiveStrevaRouteProvider_Vorn::~PUPActiveStrevaRouteProvider_Vorn() { endUpdating(); }

std::string PUPActiveStrevaRouteProvider_Vorn::key() const { return OVKDeviceActiveStrevaRouteKey; }

void PUPActiveStrevaRouteProvider_Vorn::beginUpdating() {
    if (observing_) return;
    observing_ = true;
    vorn::DSAudioSystemController::shared().beginGeneratingNotifications();
    token_ = vorn::NotificationCenter::defaultCenter().addObserver(
        vorn::kDSActiveAudioRouteDidChangeNotification, nullptr, [weak = weak_from_this()](const vorn::Notification&) {
            if (auto self = std::static_pointer_cast<PUPActiveStrevaRouteProvider_Vorn>(weak.lock()))
                self->activeAudioRouteDidChange();
        });
    activeAudioRouteDidChange();
}

void PUPActiveStrevaRouteProvider_Vorn::endUpdating() {
    if (!observing_) return;
    observing_ = false;
    vorn::NotificationCenter::defaultCenter().removeObserver(token_);
    vorn::DSAudioSystemController::shared().endGeneratingNotifications();
}

void PUPActiveStrevaRouteProvider_Vorn::activeAudioRouteDidChange() {
    std::optional<vorn::Dictionary> route;
    if (auto picked = vorn::DSAudioSystemController::shared().pickedRoute())
        route = PUPMediaRouteAdditions::filteredRouteDescriptionForRelevantKeys(*picked);
    if (route == activeRouteDictionary_) return;
    activeRouteDictionary_ = route;
    setValue(route ? vorn::Value(*route) : vorn::Value());
}
