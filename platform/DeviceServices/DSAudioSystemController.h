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
// Main thread only.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <optional>

namespace vorn {

class DSAudioSystemController {
public:
    static DSAudioSystemController& shared();

    std::optional<Dictionary> pickedRoute() const;
    void beginGeneratingNotifications();
    void endGeneratingNotifications();

private:
    std::uint64_t clients_ = 0;
    std::int32_t token_ = -1;
};

}  // namespace vorn
