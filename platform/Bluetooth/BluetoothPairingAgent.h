// The stack's pairing agent: it announces pairing requests of connected
// peripherals, takes the answer, reports the outcome and keeps the list of
// paired (bonded) peers.
//
//   agent->setDelegate(weak_from_this());
//   for (auto& peer : agent->retrievePairedPeers()) ...
//   agent->respondToPairingRequest(peer, BluetoothPairingType::PasskeyDisplay, true,
//                                  {{kBluetoothPairingPasskeyKey, 123456}});
//
// Delegate calls arrive on the main run loop. There is one agent per stack;
// setting a delegate replaces the previous one.
#pragma once

#include "Bluetooth/BluetoothPeripheral.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// Pairing request types by their platform numbers.
enum class BluetoothPairingType : long {
    JustWorks = 0,
    PasskeyDisplay = 1,   // we show the passkey the stack gives
    PasskeyEntry = 2,     // the passkey comes from elsewhere (here: the accessory)
    NumericComparison = 3,
    OutOfBand = 5,
};

// Answer data keys: the passkey (number) and the out-of-band temporary key (data or null).
inline constexpr const char* kBluetoothPairingPasskeyKey = "BluetoothPairingPasskey";
inline constexpr const char* kBluetoothPairingOOBTemporaryKey = "BluetoothPairingOOBTemporaryKey";

class BluetoothPairingAgent;

class BluetoothPairingAgentDelegate {
public:
    virtual ~BluetoothPairingAgentDelegate() = default;
    virtual void pairingAgentDidReceivePairingRequest(BluetoothPairingAgent&, const BluetoothPeripheral& peer,
                                                      long type, std::optional<std::uint32_t> passkey) = 0;
    virtual void pairingAgentDidCompletePairing(BluetoothPairingAgent&, const BluetoothPeripheral& peer) = 0;
    virtual void pairingAgentDidFailToPair(BluetoothPairingAgent&, const BluetoothPeripheral& peer,
                                           const Error& error) = 0;
    virtual void pairingAgentDidUnpairPeer(BluetoothPairingAgent&, const BluetoothPeripheral& peer) = 0;
};

class BluetoothPairingAgent {
public:
    virtual ~BluetoothPairingAgent() = default;
    virtual void setDelegate(std::weak_ptr<BluetoothPairingAgentDelegate> delegate) = 0;
    virtual std::vector<BluetoothPeripheral> retrievePairedPeers() const = 0;
    virtual void unpairPeer(const BluetoothPeripheral& peer) = 0;
    // Answers the pending request of `peer`; data holds the passkey or out-of-band key.
    virtual void respondToPairingRequest(const BluetoothPeripheral& peer, long type, bool accept,
                                         const Dictionary& data) = 0;
};

}  // namespace vorn
