// The stack of a machine without Bluetooth: every central reports
// Unsupported, once, and does nothing else.
#pragma once

#include "Bluetooth/BluetoothStack.h"

namespace vorn {

class UnsupportedBluetoothStack : public BluetoothStack, public BluetoothPowerManager,
                                  public std::enable_shared_from_this<UnsupportedBluetoothStack> {
public:
    std::shared_ptr<BluetoothCentralManager> makeCentralManager(std::weak_ptr<BluetoothCentralManagerDelegate> delegate,
                                                                BluetoothCentralOptions options) override;
    std::shared_ptr<BluetoothPowerManager> powerManager() override { return shared_from_this(); }
    bool isPowered() const override { return false; }
    void setPowered(bool) override {}
};

}  // namespace vorn
