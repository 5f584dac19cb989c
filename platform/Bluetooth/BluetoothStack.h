// One Bluetooth stack: it makes central managers (each with its own delegate)
// that share the stack's state, peers and pairing agent, and it owns the power
// manager.
//
//   std::shared_ptr<BluetoothStack> stack = BluetoothStack::makeDefault();
//   auto central = stack->makeCentralManager(delegate, {});
//
// makeDefault() answers the BlueZ stack when the system bus is there (it
// reports Unsupported when BlueZ or an adapter is missing), else a stack that
// reports Unsupported.
#pragma once

#include "Bluetooth/BluetoothCentralManager.h"

#include <memory>
#include <string>

namespace vorn {

class BluetoothPowerManager {
public:
    virtual ~BluetoothPowerManager() = default;
    virtual bool isPowered() const = 0;
    // Asks the stack to power the radio; the state change reaches the centrals.
    virtual void setPowered(bool powered) = 0;
};

class BluetoothStack {
public:
    virtual ~BluetoothStack() = default;
    virtual std::shared_ptr<BluetoothCentralManager> makeCentralManager(
        std::weak_ptr<BluetoothCentralManagerDelegate> delegate, BluetoothCentralOptions options) = 0;
    virtual std::shared_ptr<BluetoothPowerManager> powerManager() = 0;

    // busAddress: the D-Bus address of BlueZ's bus (empty: the system bus;
    // "none": no Bluetooth at all).
    static std::shared_ptr<BluetoothStack> makeDefault(const std::string& busAddress = {});
};

}  // namespace vorn
