#include "Bluetooth/BluetoothCentralManager.h"

namespace vorn {

const char* toString(BluetoothState state) {
    switch (state) {
    case BluetoothState::Unknown: return "unknown";
    case BluetoothState::Resetting: return "resetting";
    case BluetoothState::Unsupported: return "unsupported";
    case BluetoothState::Unauthorized: return "unauthorized";
    case BluetoothState::PoweredOff: return "powered off";
    case BluetoothState::PoweredOn: return "powered on";
    case BluetoothState::RestrictedPoweredOn: return "restricted powered on";
    }
    return "unknown";
}

}  // namespace vorn
