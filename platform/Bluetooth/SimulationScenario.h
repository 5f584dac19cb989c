// A scripted Bluetooth world read from a property list, for the daemon's
// simulation mode and the demo: the stack's state, its peripherals and bonded
// peers, the attached accessories and how the user answers alerts.
//
//   <dict>
//     <key>BluetoothState</key><integer>5</integer>
//     <key>Peripherals</key><array><dict>
//       <key>Identifier</key><string>6F1C...</string><key>Name</key><string>Dock</string>
//       <key>LocalName</key><string>0A0B0C</string><key>Passkey</key><integer>123456</integer>
//     </dict></array>
//     <key>Accessories</key><array><dict>
//       <key>ConnectionID</key><integer>17</integer><key>AccessoryID</key><string>0102030A0B0C</string>
//     </dict></array>
//     <key>AlertResponse</key><string>approve</string>
//   </dict>
//
// Data fields take <data> or a hexadecimal string. Anything malformed is a
// clear error naming the field.
#pragma once

#include "SystemAlerts/RecordingAlertService.h"
#include "Bluetooth/SimulatedAccessoryService.h"
#include "Bluetooth/SimulatedBluetoothStack.h"
#include "Foundation/Error.h"

#include <memory>
#include <string>

namespace vorn {

struct SimulationScenario {
    std::shared_ptr<SimulatedBluetoothStack> bluetooth;
    std::shared_ptr<SimulatedAccessoryService> accessories;
    std::shared_ptr<RecordingAlertService> alerts;

    static Expected<SimulationScenario> fromValue(const Value& value);
    static Expected<SimulationScenario> load(const std::string& path);
};

}  // namespace vorn
