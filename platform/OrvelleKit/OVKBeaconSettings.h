// Where class-session beacons go and how long a session counts as in range,
// from the OrvelleKit defaults (<root>/system/Library/Preferences/com.quorvin.OrvelleKit.plist):
//   "ClassSessionBeaconAddress"  IPv4 destination: a multicast group on a real
//                                network (the default), 127.0.0.1 in tests and demos
//   "ClassSessionBeaconPort"     UDP port (default 50711; 0 lets a browser take any free port)
//   "ClassSessionBeaconInterval" seconds between an instructor's beacons (default 2)
//   "ClassSessionBeaconTimeout"  seconds without a beacon before a session is gone (default 10)
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* OVKBeaconDefaultsDomain = "com.quorvin.OrvelleKit";

struct OVKBeaconSettings {
    std::string address = "239.255.86.79";
    std::uint16_t port = 50711;
    double interval = 2.0;
    double timeout = 10.0;

    static OVKBeaconSettings fromDefaults();
    bool isMulticast() const;
};
