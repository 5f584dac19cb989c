// A Bluetooth LE peer as the stack reports it: its stable identifier (the
// stack's UUID for the bonded or discovered device) and its name. Plain value;
// the stack owns connection and bonding state.
#pragma once

#include "Foundation/UUID.h"

#include <string>

namespace vorn {

class BluetoothPeripheral {
public:
    BluetoothPeripheral() = default;
    BluetoothPeripheral(UUID identifier, std::string name) : identifier_(identifier), name_(std::move(name)) {}

    const UUID& identifier() const { return identifier_; }
    const std::string& name() const { return name_; }
    bool isValid() const { return !identifier_.isNil(); }

    // "<BluetoothPeripheral: <UUID>, name = <name>>"
    std::string description() const;

    friend bool operator==(const BluetoothPeripheral& a, const BluetoothPeripheral& b) {
        return a.identifier_ == b.identifier_;
    }

private:
    UUID identifier_;
    std::string name_;
};

}  // namespace vorn
