#include "OrvelleKit/OVKBeaconSettings.h"

#include "Foundation/UserDefaults.h"

#include <arpa/inet.h>

OVKBeaconSettings OVKBeaconSettings::fromDefaults() {
    OVKBeaconSettings settings;
    auto defaults = vorn::UserDefaults::makeForSystem(OVKBeaconDefaultsDomain);
    if (!defaults) return settings;
    if (auto address = (*defaults)->stringForKey("ClassSessionBeaconAddress")) settings.address = *address;
    if (auto port = (*defaults)->objectForKey("ClassSessionBeaconPort"); port && port->isInteger()) {
        auto p = port->integerValue();
        if (p >= 0 && p <= 65535) settings.port = std::uint16_t(p);
    }
    if (double interval = (*defaults)->doubleForKey("ClassSessionBeaconInterval"); interval > 0) settings.interval = interval;
    if (double timeout = (*defaults)->doubleForKey("ClassSessionBeaconTimeout"); timeout > 0) settings.timeout = timeout;
    return settings;
}

bool OVKBeaconSettings::isMulticast() const {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    return IN_MULTICAST(ntohl(a.s_addr));
}
