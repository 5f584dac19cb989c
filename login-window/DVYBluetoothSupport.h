// Bluetooth for the login window: switches the radio on and keeps its
// status (0 unknown, 1 unavailable, 2 off, 3 on), posting
// "DVYBluetoothPowerStatusChangedNotification" (object this) whenever the
// stack reports itself available.
//
//   auto& bluetooth = DVYBluetoothSupport::sharedInstance();   // the machine's stack
//   bluetooth.turnBluetoothOn();
//   if (bluetooth.bluetoothStatus() == DVYBluetoothStatusOn) ...
//
// Main thread; the stack's state changes arrive on the main run loop.
#pragma once

#include "Bluetooth/BluetoothCentralManager.h"
#include "Bluetooth/BluetoothStack.h"

#include <cstdint>
#include <memory>

inline constexpr const char* DVYBluetoothPowerStatusChangedNotification = "DVYBluetoothPowerStatusChangedNotification";

enum DVYBluetoothStatus : std::int64_t {
    DVYBluetoothStatusUnknown = 0,
    DVYBluetoothStatusUnavailable = 1,
    DVYBluetoothStatusOff = 2,
    DVYBluetoothStatusOn = 3,
};

class DVYBluetoothSupport final : public vorn::BluetoothCentralManagerDelegate,
                                  public std::enable_shared_from_this<DVYBluetoothSupport> {
public:
    static DVYBluetoothSupport& sharedInstance();
    static std::shared_ptr<DVYBluetoothSupport> make(std::shared_ptr<vorn::BluetoothStack> stack);

    void turnBluetoothOn();
    DVYBluetoothStatus bluetoothStatus() const;

    void centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) override;

private:
    explicit DVYBluetoothSupport(std::shared_ptr<vorn::BluetoothStack> stack) : btManager_(std::move(stack)) {}
    void availabilityChanged(vorn::BluetoothState state);
    std::shared_ptr<vorn::BluetoothStack> btManager_;
    std::shared_ptr<vorn::BluetoothCentralManager> central_;  // how availability changes are heard
    DVYBluetoothStatus btStatus_ = DVYBluetoothStatusUnknown;
};
