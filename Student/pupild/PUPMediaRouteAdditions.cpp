#include "PUPMediaRouteAdditions.h"

bool PUPMediaRouteAdditions::requiresPIN(const vorn::DSMediaRoute& route) {
    return route.requiresPassword && route.passwordType == 2;
}

std::optional<std::string> PUPMediaRouteAdditions::mirroringRouteUID(const vorn::DSMediaRoute& route) {
    if (!route.routeUID || !route.supportsWirelessDisplay) return std::nullopt;
    return *route.routeUID + "-screen";
}

namespace {
std::optional<vorn::Dictionary> describe(const vorn::DSMediaRoute& route, const std::optional<std::string>& uid) {
    if (!uid) return std::nullopt;
    vorn::Dictionary description{{PUPMediaRouteAdditions::kRouteUIDKey, *uid},
                                 {PUPMediaRouteAdditions::kRouteRequiresStrevaPINKey, PUPMediaRouteAdditions::requiresPIN(route)}};
    if (route.routeName) description.set(PUPMediaRouteAdditions::kRouteNameKey, *route.routeName);
    return description;
}
}  // namespace

std::optional<vorn::Dictionary> PUPMediaRouteAdditions::routeDescription(const vorn::DSMediaRoute& route) {
    return describe(route, route.routeUID);
}

std::optional<vorn::Dictionary> PUPMediaRouteAdditions::mirroringRouteDescription(const vorn::DSMediaRoute& route) {
    return describe(route, mirroringRouteUID(route));
}

std::optional<vorn::Dictionary> PUPMediaRouteAdditions::routeDescriptionForIsMirroring(const vorn::DSMediaRoute& route,
                                                                                      bool mirroring) {
    return mirroring ? mirroringRouteDescription(route) : routeDescription(route);
}

vorn::Array PUPMediaRouteAdditions::routeDescriptions(const vorn::DSMediaRoute& route) {
    vorn::Array descriptions;
    if (auto d = routeDescription(route)) descriptions.emplace_back(std::move(*d));
    if (auto m = mirroringRouteDescription(route)) descriptions.emplace_back(std::move(*m));
    return descriptions;
}

vorn::Dictionary PUPMediaRouteAdditions::filteredRouteDescriptionForRelevantKeys(const vorn::Dictionary& route) {
    vorn::Dictionary filtered;
    for (const char* key : {kRouteUIDKey, kRouteNameKey, kRouteRequiresStrevaPINKey})
        if (const auto* value = route.find(key)) filtered.set(key, *value);
    return filtered;
}
