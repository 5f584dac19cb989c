// The Bluetooth LE central role: the stack's state, scanning for advertising
// peripherals, connecting them, peer tags and the shared pairing agent.
//
//   auto central = stack->makeCentralManager(weak_from_this(), {.restrictedStateOperation = true});
//   if (central->state() == BluetoothState::PoweredOn) central->scanForPeripherals({});
//
// Every delegate call arrives on the main run loop, never inside the call that
// caused it. The delegate is held weakly; a central that outlives its delegate
// drops its events.
#pragma once

#include "Bluetooth/BluetoothPeripheral.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// The stack's states by their platform numbers; callers compare the numbers
// (at most Unauthorized means "not available").
enum class BluetoothState : long {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
    RestrictedPoweredOn = 10,
};
const char* toString(BluetoothState state);
inline long number(BluetoothState state) { return static_cast<long>(state); }

// Scan option: the scan comes from a privileged daemon (value 1).
inline constexpr const char* kBluetoothScanOptionPrivilegedDaemon = "BluetoothScanOptionPrivilegedDaemon";
// Advertisement data key of the advertised local name (string).
inline constexpr const char* kBluetoothAdvertisementLocalNameKey = "BluetoothAdvertisementLocalName";
// Error domain of connection and pairing failures.
inline constexpr const char* kBluetoothErrorDomain = "com.quorvin.bluetooth.error";

class BluetoothCentralManager;
class BluetoothPairingAgent;

class BluetoothCentralManagerDelegate {
public:
    virtual ~BluetoothCentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(BluetoothCentralManager& central) = 0;
    virtual void centralManagerDidDiscoverPeripheral(BluetoothCentralManager&, const BluetoothPeripheral&,
                                                     const Dictionary& /*advertisementData*/, long /*rssi*/) {}
    virtual void centralManagerDidConnectPeripheral(BluetoothCentralManager&, const BluetoothPeripheral&) {}
    virtual void centralManagerDidFailToConnectPeripheral(BluetoothCentralManager&, const BluetoothPeripheral&,
                                                          const std::optional<Error>&) {}
    virtual void centralManagerDidDisconnectPeripheral(BluetoothCentralManager&, const BluetoothPeripheral&,
                                                       const std::optional<Error>&) {}
};

struct BluetoothCentralOptions {
    bool restrictedStateOperation = false;  // also operate in the restricted powered-on state
};

class BluetoothCentralManager {
public:
    virtual ~BluetoothCentralManager() = default;

    virtual BluetoothState state() const = 0;
    // Scans for every advertising peripheral (no service filter).
    virtual void scanForPeripherals(const Dictionary& options) = 0;
    virtual void stopScan() = 0;
    virtual bool isScanning() const = 0;
    virtual void connectPeripheral(const BluetoothPeripheral& peripheral, const Dictionary& options) = 0;
    // force: drop the link even when other clients of the stack use it.
    virtual void cancelPeripheralConnection(const BluetoothPeripheral& peripheral, bool force) = 0;

    // Tags are kept by the stack with the peer, across processes.
    virtual void tagPeer(const UUID& peer, const std::string& tag) = 0;
    virtual bool peerHasTag(const UUID& peer, const std::string& tag) const = 0;

    // The stack's one pairing agent; whoever takes it last becomes its delegate.
    virtual std::shared_ptr<BluetoothPairingAgent> sharedPairingAgent() = 0;
};

}  // namespace vorn
