#include "Bluetooth/BluetoothBundle.h"

namespace vorn {

BluetoothBundle& BluetoothBundle::shared() {
    static BluetoothBundle bundle;
    return bundle;
}

BluetoothBundle::BluetoothBundle()
    : builtIn_{
          {"POWER_ALERT_TITLE", "Turn On Bluetooth?"},
          {"POWER_ALERT_BODY", "An accessory wants to pair with this device over Bluetooth."},
          {"CANCEL", "Cancel"},
          {"TURN_ON", "Turn On"},
          {"PAIRING_TITLE", "Bluetooth Pairing Request"},
          {"JUST_WORKS_MESSAGE", "\"%@\" would like to pair with your %@."},
          {"PAIR", "Pair"},
      } {}

std::string BluetoothBundle::localizedString(const std::string& key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = builtIn_.find(key); it != builtIn_.end()) return it->second;
    return key;
}

}  // namespace vorn
