// The whole pairing with the BlueZ-backed stack, against a scripted BlueZ on a
// private dbus-daemon: the peripheral asks for passkey entry, the accessory
// supplies the passkey, the user approves, and BlueZ bonds the device.
#include "AccessoryPairingManager.h"
#include "PairingWorld.h"

#include "Bluetooth/BlueZBluetoothStack.h"
#include "../../platform/Bluetooth/tests/MockBlueZ.h"

#include <algorithm>

namespace {

constexpr const char* kAddress = "AA:BB:CC:0A:0B:0C";

class OverBlueZ : public PairingWorld {
public:
    PrivateBus bus;
};

TEST_F(OverBlueZ, PasskeyFromTheAccessory_BondsAndStores) {
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    auto mockBus = *vorn::DBusConnection::open(bus.address());
    MockBlueZ bluez(mockBus);
    bluez.addDevice({.address = kAddress, .name = "0A0B0C", .passkey = kPasskey});
    auto made = vorn::BlueZBluetoothStack::make(bus.address());
    ASSERT_TRUE(made) << made.error().description();
    env->bluetooth = *made;
    accessoryScript.passkey = kPasskey;  // a passkey-entry request leaves the passkey to the accessory
    accessories->attach(accessoryScript);
    ASSERT_TRUE(loop.runUntil([&] { return !bluez.agentOwner.empty(); }, 10.0));

    auto manager = AccessoryPairingManager::make(env);
    ASSERT_TRUE(loop.runUntil([&] { return cleanExitRequests == 1; }, 10.0));

    const vorn::UUID peer = vorn::BlueZBluetoothStack::identifierForAddress(kAddress);
    EXPECT_TRUE(bluez.device(kAddress)->paired);
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(peer, kAccessoryID)}));
    EXPECT_EQ(accessories->tokens(kConnection), (std::vector<vorn::Data>{vorn::Data(peer.bytes().begin(), peer.bytes().end())}));
    EXPECT_TRUE(logs.containsSubstring("Received \"passkey entry\" pairing request"));
    EXPECT_TRUE(logs.containsSubstring("Successfully completed pairing accessory"));
}

// BlueZ keeps the bond of a peripheral that lost its side of it, and pairs
// nothing while the bond stands: the daemon must remove it before pairing.
TEST_F(OverBlueZ, StaleBondOfThePeripheral_RemovedThenPairedAgain) {
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    auto mockBus = *vorn::DBusConnection::open(bus.address());
    MockBlueZ bluez(mockBus);
    bluez.addDevice({.address = kAddress, .name = "0A0B0C", .paired = true, .passkey = kPasskey});
    const vorn::UUID peer = vorn::BlueZBluetoothStack::identifierForAddress(kAddress);
    env->store->setPairedAccessories({PairedAccessoryStore::entry(peer, kAccessoryID)});
    auto made = vorn::BlueZBluetoothStack::make(bus.address());
    ASSERT_TRUE(made) << made.error().description();
    env->bluetooth = *made;
    accessoryScript.passkey = kPasskey;
    accessories->attach(accessoryScript);  // no token of ours any more
    ASSERT_TRUE(loop.runUntil([&] { return !bluez.agentOwner.empty(); }, 10.0));

    auto manager = AccessoryPairingManager::make(env);
    ASSERT_TRUE(loop.runUntil([&] { return cleanExitRequests == 1; }, 10.0));

    EXPECT_TRUE(logs.containsSubstring("Successfully completed pairing accessory"));
    EXPECT_TRUE(bluez.device(kAddress)->paired);
    auto at = [&](const std::string& call) { return std::find(bluez.calls.begin(), bluez.calls.end(), call) - bluez.calls.begin(); };
    EXPECT_LT(at("RemoveDevice " + std::string(kAddress)), at("Pair " + std::string(kAddress)));
    EXPECT_EQ(std::count(bluez.calls.begin(), bluez.calls.end(), "Pair " + std::string(kAddress)), 1);
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(peer, kAccessoryID)}));
}

}  // namespace
