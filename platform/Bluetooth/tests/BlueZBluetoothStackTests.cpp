// The BlueZ-backed stack against a scripted BlueZ on a private dbus-daemon:
// power state, discovery, connecting, pairing through our agent, unpairing,
// and agent calls from anyone but BlueZ.
#include "Bluetooth/BlueZBluetoothStack.h"
#include "Foundation/TestRunLoop.h"
#include "MockBlueZ.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kAddress = "AA:BB:CC:0A:0B:0C";

struct Events : vorn::BluetoothCentralManagerDelegate, vorn::BluetoothPairingAgentDelegate {
    std::vector<std::string> log;
    std::optional<vorn::BluetoothPeripheral> discovered;
    long lastType = -1;
    std::optional<std::uint32_t> lastPasskey;
    void centralManagerDidUpdateState(vorn::BluetoothCentralManager& c) override {
        log.push_back("state " + std::to_string(vorn::number(c.state())));
    }
    void centralManagerDidDiscoverPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral& p,
                                             const vorn::Dictionary& ad, long) override {
        discovered = p;
        log.push_back("discovered " + ad.string(vorn::kBluetoothAdvertisementLocalNameKey).value_or(""));
    }
    void centralManagerDidConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&) override {
        log.push_back("connected");
    }
    void centralManagerDidFailToConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                                  const std::optional<vorn::Error>&) override {
        log.push_back("connect failed");
    }
    void centralManagerDidDisconnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                               const std::optional<vorn::Error>&) override {
        log.push_back("disconnected");
    }
    void pairingAgentDidReceivePairingRequest(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&, long type,
                                              std::optional<std::uint32_t> passkey) override {
        lastType = type;
        lastPasskey = passkey;
        log.push_back("request " + std::to_string(type));
    }
    void pairingAgentDidCompletePairing(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&) override {
        log.push_back("paired");
    }
    void pairingAgentDidFailToPair(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&, const vorn::Error&) override {
        log.push_back("pairing failed");
    }
    void pairingAgentDidUnpairPeer(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral&) override {
        log.push_back("unpaired");
    }
    bool saw(const std::string& e) const { return std::find(log.begin(), log.end(), e) != log.end(); }
};

class BlueZTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    PrivateBus bus;
    std::shared_ptr<vorn::DBusConnection> mockBus;
    std::unique_ptr<MockBlueZ> bluez;
    std::shared_ptr<vorn::BlueZBluetoothStack> stack;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<vorn::BluetoothCentralManager> central;

    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    }
    void startBlueZ() {
        mockBus = *vorn::DBusConnection::open(bus.address());
        bluez = std::make_unique<MockBlueZ>(mockBus);
    }
    void startStack() {
        auto made = vorn::BlueZBluetoothStack::make(bus.address(), (bus.folder() / "tags.plist").string());
        ASSERT_TRUE(made) << made.error().description();
        stack = *made;
        central = stack->makeCentralManager(events, {});
        central->sharedPairingAgent()->setDelegate(events);
        ASSERT_TRUE(until([&] { return central->state() != vorn::BluetoothState::Unknown; }));
    }
    bool until(const std::function<bool()>& done) { return loop.runUntil(done, 10.0); }
    vorn::BluetoothPeripheral peer() const {
        return vorn::BluetoothPeripheral(vorn::BlueZBluetoothStack::identifierForAddress(kAddress), "0A0B0C");
    }
    void connectPeer() {
        central->scanForPeripherals({});
        ASSERT_TRUE(until([&] { return events->discovered.has_value(); }));
        EXPECT_EQ(events->discovered->identifier(), peer().identifier());
        central->connectPeripheral(*events->discovered, {});
        ASSERT_TRUE(until([&] { return events->lastType >= 0; }));
    }
};

TEST_F(BlueZTest, NoBlueZOnTheBus_Unsupported) {
    startStack();
    EXPECT_EQ(central->state(), vorn::BluetoothState::Unsupported);
}

TEST_F(BlueZTest, AdapterPower_IsTheState_AndCanBeSwitched) {
    startBlueZ();
    bluez->powered = false;
    startStack();
    EXPECT_EQ(central->state(), vorn::BluetoothState::PoweredOff);
    EXPECT_TRUE(until([&] { return !bluez->agentOwner.empty(); }));
    stack->powerManager()->setPowered(true);
    EXPECT_TRUE(until([&] { return central->state() == vorn::BluetoothState::PoweredOn; }));
    EXPECT_TRUE(bluez->powered);
}

TEST_F(BlueZTest, PasskeyEntry_PairsWithTheAnsweredPasskey_ThenUnpairs) {
    startBlueZ();
    bluez->addDevice({.address = kAddress, .name = "0A0B0C", .passkey = 482915});
    startStack();
    ASSERT_TRUE(until([&] { return !bluez->agentOwner.empty(); }));
    connectPeer();
    EXPECT_EQ(events->lastType, static_cast<long>(vorn::BluetoothPairingType::PasskeyEntry));
    EXPECT_TRUE(events->saw("connected"));
    central->sharedPairingAgent()->respondToPairingRequest(peer(), 2, true, {{vorn::kBluetoothPairingPasskeyKey, 482915}});
    ASSERT_TRUE(until([&] { return events->saw("paired"); }));
    auto peers = central->sharedPairingAgent()->retrievePairedPeers();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].identifier(), peer().identifier());

    central->tagPeer(peer().identifier(), "R2958");
    central->sharedPairingAgent()->unpairPeer(peer());
    ASSERT_TRUE(until([&] { return events->saw("unpaired"); }));
    EXPECT_TRUE(central->sharedPairingAgent()->retrievePairedPeers().empty());
    EXPECT_FALSE(central->peerHasTag(peer().identifier(), "R2958"));
    EXPECT_FALSE(bluez->device(kAddress)->paired);
}

TEST_F(BlueZTest, WrongPasskeyOrRefusal_FailsThePairing) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "wrong passkey");
        events = std::make_shared<Events>();
        startBlueZ();
        bluez->addDevice({.address = kAddress, .name = "0A0B0C", .passkey = 482915});
        startStack();
        ASSERT_TRUE(until([&] { return !bluez->agentOwner.empty(); }));
        connectPeer();
        central->sharedPairingAgent()->respondToPairingRequest(peer(), 2, !refuse, {{vorn::kBluetoothPairingPasskeyKey, 111111}});
        ASSERT_TRUE(until([&] { return events->saw("pairing failed"); }));
        EXPECT_FALSE(bluez->device(kAddress)->paired);
        central.reset();
        stack.reset();
        bluez.reset();
        mockBus.reset();
    }
}

TEST_F(BlueZTest, DisplayedPasskey_CompletesOnlyAfterAcceptance) {
    startBlueZ();
    bluez->addDevice({.address = kAddress, .name = "0A0B0C", .displays = true, .passkey = 123456});
    startStack();
    ASSERT_TRUE(until([&] { return !bluez->agentOwner.empty(); }));
    connectPeer();
    EXPECT_EQ(events->lastType, static_cast<long>(vorn::BluetoothPairingType::PasskeyDisplay));
    EXPECT_EQ(events->lastPasskey, 123456u);
    ASSERT_TRUE(until([&] { return bluez->device(kAddress)->paired; }));
    loop.runUntilIdle();
    EXPECT_FALSE(events->saw("paired"));  // held back until we accept
    central->sharedPairingAgent()->respondToPairingRequest(peer(), 1, true, {});
    EXPECT_TRUE(until([&] { return events->saw("paired"); }));
}

TEST_F(BlueZTest, ConnectFailureAndLinkLoss_Reported) {
    startBlueZ();
    bluez->addDevice({.address = kAddress, .name = "0A0B0C", .connectFails = true});
    startStack();
    central->scanForPeripherals({});
    ASSERT_TRUE(until([&] { return events->discovered.has_value(); }));
    central->connectPeripheral(*events->discovered, {});
    ASSERT_TRUE(until([&] { return events->saw("connect failed"); }));
    bluez->device(kAddress)->connectFails = false;
    bluez->device(kAddress)->paired = true;  // no pairing after connecting
    central->connectPeripheral(*events->discovered, {});
    ASSERT_TRUE(until([&] { return events->saw("connected"); }));
    bluez->dropLink(kAddress);
    EXPECT_TRUE(until([&] { return events->saw("disconnected"); }));
}

TEST_F(BlueZTest, AgentCallFromAnotherPeer_IsRefused) {
    startBlueZ();
    bluez->addDevice({.address = kAddress, .name = "0A0B0C", .paired = true});
    startStack();
    ASSERT_TRUE(until([&] { return !bluez->agentOwner.empty(); }));
    auto intruder = *vorn::DBusConnection::open(bus.address());
    std::optional<std::string> answer;
    intruder->call(bluez->agentOwner, bluez->agentPath, "org.bluez.Agent1", "RequestPasskey",
                   [](sd_bus_message* m) { return sd_bus_message_append(m, "o", "/org/bluez/hci0/dev_AA_BB_CC_0A_0B_0C"); },
                   [&](sd_bus_message*, const sd_bus_error* error) { answer = error && error->name ? error->name : "accepted"; });
    ASSERT_TRUE(until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, "org.bluez.Error.Rejected");
    EXPECT_EQ(events->lastType, -1);
}

TEST_F(BlueZTest, TagsSurviveTheProcess) {
    startBlueZ();
    bluez->addDevice({.address = kAddress, .name = "0A0B0C", .paired = true});
    startStack();
    central->tagPeer(peer().identifier(), "R2958");
    central.reset();
    stack.reset();
    startStack();
    EXPECT_TRUE(central->peerHasTag(peer().identifier(), "R2958"));
    EXPECT_EQ(central->sharedPairingAgent()->retrievePairedPeers().size(), 1u);
}

TEST(BlueZIdentifier, CarriesTheAddress) {
    auto id = vorn::BlueZBluetoothStack::identifierForAddress("AA:BB:CC:0A:0B:0C");
    EXPECT_EQ(id.uuidString().substr(24), "AABBCC0A0B0C");
    EXPECT_EQ(id, vorn::BlueZBluetoothStack::identifierForAddress("aa:bb:cc:0a:0b:0c"));
    EXPECT_NE(id, vorn::BlueZBluetoothStack::identifierForAddress("AA:BB:CC:0A:0B:0D"));
}

}  // namespace
