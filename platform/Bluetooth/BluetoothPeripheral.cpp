#include "Bluetooth/BluetoothPeripheral.h"

namespace vorn {

std::string BluetoothPeripheral::description() const {
    return "<BluetoothPeripheral: " + identifier_.uuidString() + ", name = " + name_ + ">";
}

}  // namespace vorn
