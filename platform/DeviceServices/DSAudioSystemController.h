// The audio system controller: its picked route (State.plist "PickedRoute", a
// route dictionary) and, while at least one client asked for notifications,
// kDSActiveAudioRouteDidChangeNotification on the default center whenever the
// picked route is posted as changed (kDSPickedRouteNotificationName).
//
//   auto& audio = DSAudioSystemController::shared();
//   audio.beginGeneratingNotifications();
//   auto route = audio.pickedRoute();
//   audio.endGeneratingNotifications();
//
// Volume categories: only kDSAudioVideoCategory ("Audio/Video") exists; its
// volume is State.plist "Volume". Setting 0 from a louder volume keeps that
// volume as "VolumeBeforeMute", so an unmute can bring it back.
//
//   if (auto set = audio.setVolumeForCategory(kDSAudioVideoCategory, 0.4f); !set) ...
//
// Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class DSAudioSystemController {
public:
    static DSAudioSystemController& shared();

    std::optional<Dictionary> pickedRoute() const;
    void beginGeneratingNotifications();
    void endGeneratingNotifications();

    // The category's volume; an unknown category or a volume that is not a
    // finite number in [0, 1] is refused (kDSAudioSystemErrorDomain 1, 2).
    Expected<float> volumeForCategory(const std::string& category) const;
    Expected<void> setVolumeForCategory(const std::string& category, float volume);
    // The volume the last mute replaced, none when no mute is known.
    std::optional<float> volumeBeforeMute() const;

private:
    std::uint64_t clients_ = 0;
    std::int32_t token_ = -1;
};

}  // namespace vorn
