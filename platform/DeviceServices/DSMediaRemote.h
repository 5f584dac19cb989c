// The media-remote service over the simulated state: commands to whatever is
// playing (State.plist "NowPlaying"), the routes that can be picked (the
// device itself, then each of "Routes" and, for a route that can show the
// screen, its "<UID>-screen" mirror), picking one, and the routes' statuses.
//
//   auto& remote = DSMediaRemote::shared();
//   if (!remote.sendCommand(DSMediaRemote::kPauseCommand, {})) ...   // refused: nothing plays
//   remote.setRouteDiscoveryMode(3);
//   remote.setWantsRouteChangeNotifications(true);   // kDSPickableRoutesDidChangeNotification
//   remote.beginObservingRouteStatus();               // kDSRouteStatusDidChangeNotification
//   remote.pickableRoutes([](Array routes) { ... });  // on the main queue
//   remote.pickRoute(route, password, options);
//
// A simulated receiver is as strict as a real one: an unknown route reports
// status 4 (out of range), a busy one 3, a PIN route picked without its
// password 1 and with a wrong one 2; only a good pick changes "PickedRoute"
// (status 0 first). `device-state route-status UID N` reports any status.
// Passwords are never logged. Notifications go to the default center on the
// main thread. Main thread only.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorn {

class DSMediaRemote {
public:
    static constexpr std::int64_t kPlayCommand = 0;
    static constexpr std::int64_t kPauseCommand = 1;

    static DSMediaRemote& shared();

    // False when the command is refused: nothing is playing, or an unknown command.
    bool sendCommand(std::int64_t command, const Dictionary& options);

    void setRouteDiscoveryMode(std::int64_t mode) { discoveryMode_ = mode; }
    std::int64_t routeDiscoveryMode() const { return discoveryMode_; }
    void setWantsRouteChangeNotifications(bool wants);
    bool wantsRouteChangeNotifications() const { return routesToken_ != -1; }
    void beginObservingRouteStatus();
    void endObservingRouteStatus();

    // Route dictionaries ({"RouteUID", "RouteName", "RouteType", ...}); the
    // device itself first. Empty while discovery mode is 0.
    static Array pickableRoutesFromState(std::int64_t discoveryMode);
    void pickableRoutes(std::function<void(Array)> completion) const;
    static Dictionary localDeviceRoute();
    // The audio system's picked route, the device itself when none is picked.
    static Dictionary currentRoute();

    // options: 1 suppresses the receiver's passcode prompt (carried, not shown).
    void pickRoute(const Dictionary& route, std::optional<std::string> password, std::int64_t options);
    // Reports a status for a route, as a receiver would (tools and tests).
    static bool postRouteStatus(const std::string& routeUID, std::int64_t status);

private:
    void routeStatusDidChange();

    std::int64_t discoveryMode_ = 0;
    std::int32_t routesToken_ = -1;
    std::int32_t statusToken_ = -1;
    std::uint64_t statusClients_ = 0;
};

}  // namespace vorn
