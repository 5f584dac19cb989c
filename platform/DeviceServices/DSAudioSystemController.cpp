#include "DeviceServices/DSAudioSystemController.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/Immortal.h"
#include "Foundation/NotificationCenter.h"
#include "KIP/SystemNotificationCenter.h"

#include <algorithm>
#include <cmath>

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

namespace {
Error audioError(std::int64_t code, std::string reason) {
    return Error{kDSAudioSystemErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, std::move(reason)}}};
}
}  // namespace

Expected<float> DSAudioSystemController::volumeForCategory(const std::string& category) const {
    if (category != kDSAudioVideoCategory) return makeUnexpected(audioError(1, "No volume category " + category));
    return float(std::clamp(DSDeviceState::read().real(kDSVolumeKey).value_or(0.5), 0.0, 1.0));
}

Expected<void> DSAudioSystemController::setVolumeForCategory(const std::string& category, float volume) {
    auto current = volumeForCategory(category);
    if (!current) return makeUnexpected(current.error());
    if (!std::isfinite(volume) || volume < 0.0f || volume > 1.0f)
        return makeUnexpected(audioError(2, "A volume is a number from 0 to 1"));
    Dictionary changes{{kDSVolumeKey, double(volume)}};
    if (volume == 0.0f && *current > 0.0f) changes.set(kDSVolumeBeforeMuteKey, double(*current));
    if (auto updated = DSDeviceState::update(changes); !updated)
        return makeUnexpected(audioError(3, updated.error().description()));
    return {};
}

std::optional<float> DSAudioSystemController::volumeBeforeMute() const {
    auto volume = DSDeviceState::read().real(kDSVolumeBeforeMuteKey);
    if (!volume || !std::isfinite(*volume) || *volume <= 0.0 || *volume > 1.0) return std::nullopt;
    return float(*volume);
}

}  // namespace vorn
