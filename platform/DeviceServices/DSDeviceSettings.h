// Where the real readers of the device services look: the preferences of the
// domain "com.quorvin.deviceservices" (PowerSupplyPath, HostnameFile,
// MachineInfoFile, DataVolumePath), read on every call so that tests and
// operators can point them at fixtures.
//
//   auto folder = DSDeviceSettings::powerSupplyPath();   // "/sys/class/power_supply"
#pragma once

#include <string>

namespace vorn {

class DSDeviceSettings {
public:
    static std::string powerSupplyPath();
    static std::string hostnameFile();
    static std::string machineInfoFile();
    static std::string dataVolumePath();
};

}  // namespace vorn
