// The simulated stack behaves like a stack a central can rely on: state
// arrives as an event, advertisements only reach scanning centrals, pairing
// and unpairing change the bonds, and every event is asynchronous.
#include "Bluetooth/SimulatedBluetoothStack.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

const vorn::UUID kPeer = *vorn::UUID::fromString("6F1C2B3A-1111-4222-8333-444455556666");

struct Recorder : vorn::BluetoothCentralManagerDelegate, vorn::BluetoothPairingAgentDelegate {
    std::vector<std::string> events;
    void centralManagerDidUpdateState(vorn::BluetoothCentralManager& c) override {
        events.push_back("state " + std::to_string(vorn::number(c.state())));
    }
    void centralManagerDidDiscoverPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                             const vorn::Dictionary& ad, long) override {
        events.push_back("discovered " + ad.string(vorn::kBluetoothAdvertisementLocalNameKey).value_or("?"));
    }
    void centralManagerDidConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&) override {
        events.push_back("connected");
    }
    void centralManagerDidFailToConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                                  const std::optional<vorn::Error>&) override {
        events.push_back("connect failed");
    }
    void centralManagerDidDisconnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                               const std::optional<vorn::Error>&) override {
        events.push_back("disconnected");
    }
    void pairingAgentDidReceivePairingRequest(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&, long type,
                                              std::optional<std::uint32_t> passkey) override {
        events.push_back("request " + std::to_string(type) + " " + std::to_string(passkey.value_or(0)));
    }
    void pairingAgentDidCompletePairing(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&) override {
        events.push_back("paired");
    }
    void pairingAgentDidFailToPair(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&, const vorn::Error&) override {
        events.push_back("pairing failed");
    }
    void pairingAgentDidUnpairPeer(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&) override {
        events.push_back("unpaired");
    }
};

class StackTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    std::shared_ptr<vorn::SimulatedBluetoothStack> stack = vorn::SimulatedBluetoothStack::make();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<vorn::BluetoothCentralManager> central;

    void makeCentral() {
        central = stack->makeCentralManager(recorder, {});
        central->sharedPairingAgent()->setDelegate(recorder);
    }
    vorn::SimulatedPeripheralScript peripheral() {
        vorn::SimulatedPeripheralScript p;
        p.peripheral = vorn::BluetoothPeripheral(kPeer, "Dock");
        p.localName = "0A0B0C";
        p.passkey = 123456;
        return p;
    }
};

TEST_F(StackTest, NewCentral_UnknownUntilItsFirstStateEvent) {
    makeCentral();
    EXPECT_EQ(central->state(), vorn::BluetoothState::Unknown);
    EXPECT_TRUE(recorder->events.empty());
    loop.runUntilIdle();
    EXPECT_EQ(central->state(), vorn::BluetoothState::PoweredOn);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5"}));
}

TEST_F(StackTest, Advertisements_OnlyWhileScanning) {
    stack->addPeripheral(peripheral());
    makeCentral();
    loop.runUntilIdle();
    central->scanForPeripherals({});
    loop.runUntilIdle();
    central->stopScan();
    auto other = peripheral();
    other.peripheral = vorn::BluetoothPeripheral(vorn::UUID::random(), "Other");
    other.localName = "FFFFFF";
    stack->addPeripheral(other);
    loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5", "discovered 0A0B0C"}));
}

TEST_F(StackTest, ConnectThenAcceptedPairing_BondsThePeer_UnpairRemovesIt) {
    stack->addPeripheral(peripheral());
    makeCentral();
    central->connectPeripheral(vorn::BluetoothPeripheral(kPeer, "Dock"), {});
    loop.runUntilIdle();
    central->sharedPairingAgent()->respondToPairingRequest(vorn::BluetoothPeripheral(kPeer, "Dock"), 1, true, {});
    loop.runUntilIdle();
    EXPECT_TRUE(stack->isPaired(kPeer));
    central->tagPeer(kPeer, "R2958");
    EXPECT_TRUE(central->peerHasTag(kPeer, "R2958"));
    central->sharedPairingAgent()->unpairPeer(vorn::BluetoothPeripheral(kPeer, "Dock"));
    loop.runUntilIdle();
    EXPECT_FALSE(stack->isPaired(kPeer));
    EXPECT_FALSE(central->peerHasTag(kPeer, "R2958"));
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"state 5", "connected", "request 1 123456", "paired", "unpaired"}));
}

TEST_F(StackTest, BondedPeer_NotPairedAgainUntilUnpaired) {
    // The peer kept our bond although the peripheral may have lost its side:
    // the link uses the stored keys, and a pairing is refused.
    stack->addPeripheral(peripheral());
    stack->addPairedPeer(vorn::BluetoothPeripheral(kPeer, "Dock"));
    makeCentral();
    const vorn::BluetoothPeripheral dock(kPeer, "Dock");
    central->connectPeripheral(dock, {});
    loop.runUntilIdle();
    central->sharedPairingAgent()->respondToPairingRequest(dock, 1, true, {});
    loop.runUntilIdle();
    central->sharedPairingAgent()->unpairPeer(dock);
    loop.runUntilIdle();
    central->cancelPeripheralConnection(dock, true);
    central->connectPeripheral(dock, {});
    loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5", "connected", "pairing failed", "unpaired", "disconnected",
                                                          "connected", "request 1 123456"}));
}

TEST_F(StackTest, RefusedOrFailedPairing_BondsNothing) {
    auto p = peripheral();
    p.pairingSucceeds = false;
    stack->addPeripheral(p);
    makeCentral();
    auto agent = central->sharedPairingAgent();
    agent->respondToPairingRequest(p.peripheral, 1, true, {});
    agent->respondToPairingRequest(p.peripheral, 1, false, {});
    loop.runUntilIdle();
    EXPECT_FALSE(stack->isPaired(kPeer));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5", "pairing failed", "pairing failed"}));
}

TEST_F(StackTest, UnknownPeerOrFailingPeripheral_ConnectFails) {
    auto p = peripheral();
    p.connects = false;
    stack->addPeripheral(p);
    makeCentral();
    central->connectPeripheral(p.peripheral, {});
    central->connectPeripheral(vorn::BluetoothPeripheral(vorn::UUID::random(), "?"), {});
    loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5", "connect failed", "connect failed"}));
    EXPECT_FALSE(stack->isConnected(kPeer));
}

TEST_F(StackTest, PowerOn_ReachesEveryCentral) {
    stack->setState(vorn::BluetoothState::PoweredOff);
    makeCentral();
    auto second = stack->makeCentralManager(recorder, {});
    loop.runUntilIdle();
    stack->powerManager()->setPowered(true);
    loop.runUntilIdle();
    EXPECT_EQ(central->state(), vorn::BluetoothState::PoweredOn);
    EXPECT_EQ(second->state(), vorn::BluetoothState::PoweredOn);
    EXPECT_TRUE(stack->isPowered());
}

TEST_F(StackTest, DroppedCentral_GetsNoMoreEvents) {
    makeCentral();
    central.reset();
    loop.runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(stack->centralCount(), 0);
}

}  // namespace
