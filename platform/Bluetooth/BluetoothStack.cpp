#include "Bluetooth/BluetoothStack.h"

#include "Bluetooth/UnsupportedBluetoothStack.h"

namespace vorn {

std::shared_ptr<BluetoothStack> BluetoothStack::makeDefault() {
    return std::make_shared<UnsupportedBluetoothStack>();
}

}  // namespace vorn
