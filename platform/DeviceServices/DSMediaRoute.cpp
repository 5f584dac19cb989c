#include "DeviceServices/DSMediaRoute.h"

#include "DeviceServices/DSConstants.h"

namespace vorn {

DSMediaRoute DSMediaRoute::fromDictionary(const Dictionary& d) {
    DSMediaRoute route;
    route.routeUID = d.string(kDSRouteUIDKey);
    route.routeName = d.string(kDSRouteNameKey);
    route.supportsWirelessDisplay = d.boolValue(kDSRouteSupportsWirelessDisplayKey);
    route.requiresPassword = d.boolValue(kDSRouteRequiresPasswordKey);
    route.passwordType = d.integer(kDSRoutePasswordTypeKey);
    return route;
}

}  // namespace vorn
