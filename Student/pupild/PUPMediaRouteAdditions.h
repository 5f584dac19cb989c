// The daemon's reading of a platform media route as the route description
// teachers see: {"RouteUID", "RouteName" (when named), "RouteRequiresStrevaPIN"};
// a route that can show the screen is also listed as its mirroring route
// ("<UID>-screen").
//
//   auto descriptions = PUPMediaRouteAdditions::routeDescriptions(route);   // the route, then its screen
//   auto active = PUPMediaRouteAdditions::filteredRouteDescriptionForRelevantKeys(pickedRoute);
#pragma once

#include "DeviceServices/DSMediaRoute.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>

class PUPMediaRouteAdditions {
public:
    static constexpr const char* kRouteUIDKey = "RouteUID";
    static constexpr const char* kRouteNameKey = "RouteName";
    static constexpr const char* kRouteRequiresStrevaPINKey = "RouteRequiresStrevaPIN";

    static bool requiresPIN(const vorn::DSMediaRoute& route);
    static std::optional<std::string> mirroringRouteUID(const vorn::DSMediaRoute& route);
    static std::optional<vorn::Dictionary> routeDescription(const vorn::DSMediaRoute& route);
    static std::optional<vorn::Dictionary> mirroringRouteDescription(const vorn::DSMediaRoute& route);
    static std::optional<vorn::Dictionary> routeDescriptionForIsMirroring(const vorn::DSMediaRoute& route, bool mirroring);
    static vorn::Array routeDescriptions(const vorn::DSMediaRoute& route);
    // A copy restricted to the three keys (missing keys stay missing).
    static vorn::Dictionary filteredRouteDescriptionForRelevantKeys(const vorn::Dictionary& route);
};
