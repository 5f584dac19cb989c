// A Bluetooth stack in memory that tests and the demo script: its state, the
// peripherals that advertise, how each one answers connection and pairing,
// and the bonded peers with their tags.
//
//   auto stack = SimulatedBluetoothStack::make(BluetoothState::PoweredOn);
//   stack->addPeripheral({.peripheral = {uuid, "Dock"}, .localName = "0A0B0C",
//                         .pairingRequestType = 1, .passkey = 123456});
//   ... loop.runUntilIdle();
//   EXPECT_EQ(stack->pairedPeers().size(), 1u);
//
// Every delegate call is posted to the main run loop, in the order the stack
// produced it. A bonded peer is never paired again (connecting it asks for
// no pairing, accepting a request from it fails) until it is unpaired, as with
// a real stack. Main thread only.
#pragma once

#include "Bluetooth/BluetoothPairingAgent.h"
#include "Bluetooth/BluetoothStack.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorn {

struct SimulatedPeripheralScript {
    BluetoothPeripheral peripheral;
    std::string localName;                  // advertised local name
    bool advertises = true;
    bool connects = true;                   // false: every connect fails with connectError
    bool answersConnect = true;             // false: a connect stays pending
    std::optional<Error> connectError;
    long pairingRequestType = 1;            // sent after each connect; < 0: none
    std::optional<std::uint32_t> passkey;   // given with a passkey-display request
    bool pairingSucceeds = true;            // outcome of an accepted request
    bool answersPairing = true;             // false: an answered request gets no outcome
};

class SimulatedCentralManager;
class SimulatedPairingAgent;

class SimulatedBluetoothStack : public BluetoothStack,
                                public BluetoothPowerManager,
                                public std::enable_shared_from_this<SimulatedBluetoothStack> {
public:
    static std::shared_ptr<SimulatedBluetoothStack> make(BluetoothState initial = BluetoothState::PoweredOn);
    ~SimulatedBluetoothStack() override;

    // BluetoothStack
    std::shared_ptr<BluetoothCentralManager> makeCentralManager(std::weak_ptr<BluetoothCentralManagerDelegate> delegate,
                                                                BluetoothCentralOptions options) override;
    std::shared_ptr<BluetoothPowerManager> powerManager() override;

    // BluetoothPowerManager: powering on moves to powerOnState (when set).
    bool isPowered() const override;
    void setPowered(bool powered) override;

    // Script.
    BluetoothState state() const { return state_; }
    void setState(BluetoothState state);  // every central is told
    void setPowerOnState(std::optional<BluetoothState> state) { powerOnState_ = state; }
    void addPeripheral(SimulatedPeripheralScript script);
    void addPairedPeer(const BluetoothPeripheral& peer, std::set<std::string> tags = {});
    // false: unpair requests are recorded but neither done nor answered.
    void setAnswersUnpair(bool answers) { answersUnpair_ = answers; }
    // An unexpected link loss, told to every central connected to the peer.
    void disconnectPeripheral(const UUID& peer, std::optional<Error> error);
    // A pairing request from a connected peripheral, outside the script.
    void sendPairingRequest(const BluetoothPeripheral& peer, long type, std::optional<std::uint32_t> passkey);

    // Observations.
    std::vector<BluetoothPeripheral> pairedPeers() const { return paired_; }
    bool isPaired(const UUID& peer) const;
    std::set<std::string> tags(const UUID& peer) const;
    bool isScanning() const;
    bool isConnected(const UUID& peer) const;
    int connectCount(const UUID& peer) const;
    int centralCount() const;  // live central managers
    struct PairingAnswer {
        BluetoothPeripheral peer;
        long type;
        bool accept;
        Dictionary data;
    };
    const std::vector<PairingAnswer>& pairingAnswers() const { return answers_; }
    const std::vector<UUID>& unpairRequests() const { return unpairRequests_; }

private:
    friend class SimulatedCentralManager;
    friend class SimulatedPairingAgent;
    explicit SimulatedBluetoothStack(BluetoothState initial);

    const SimulatedPeripheralScript* script(const UUID& peer) const;
    void connect(const std::shared_ptr<SimulatedCentralManager>& central, const BluetoothPeripheral& peer);
    void discoverFor(const std::shared_ptr<SimulatedCentralManager>& central);
    void respond(const BluetoothPeripheral& peer, long type, bool accept, const Dictionary& data);
    void unpair(const BluetoothPeripheral& peer);
    std::vector<std::shared_ptr<SimulatedCentralManager>> liveCentrals() const;

    BluetoothState state_;
    std::optional<BluetoothState> powerOnState_ = BluetoothState::PoweredOn;
    std::vector<SimulatedPeripheralScript> peripherals_;
    std::vector<BluetoothPeripheral> paired_;
    std::map<UUID, std::set<std::string>> tags_;
    std::map<UUID, int> connectCounts_;
    std::vector<std::weak_ptr<SimulatedCentralManager>> centrals_;
    std::shared_ptr<SimulatedPairingAgent> agent_;
    std::vector<PairingAnswer> answers_;
    std::vector<UUID> unpairRequests_;
    bool answersUnpair_ = true;
};

}  // namespace vorn
