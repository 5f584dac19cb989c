#include "DeviceServices/DSDeviceSettings.h"

#include "DeviceServices/DSConstants.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"

namespace vorn {

namespace {
std::string setting(const char* key, std::string fallback) {
    auto defaults = UserDefaults::makeForSystem(kDSPreferencesDomain);
    if (!defaults) return fallback;
    auto value = (*defaults)->stringForKey(key);
    return value && !value->empty() ? *value : fallback;
}
}  // namespace

std::string DSDeviceSettings::powerSupplyPath() { return setting(kDSPowerSupplyPathKey, "/sys/class/power_supply"); }
std::string DSDeviceSettings::hostnameFile() { return setting(kDSHostnameFileKey, "/etc/hostname"); }
std::string DSDeviceSettings::machineInfoFile() { return setting(kDSMachineInfoFileKey, "/etc/machine-info"); }
std::string DSDeviceSettings::dataVolumePath() { return setting(kDSDataVolumePathKey, VornRoot::usersFolder()); }

}  // namespace vorn
