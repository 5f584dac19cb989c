// The pairing manager: which accessories are queued, the order they are
// paired in, disconnects, Bluetooth availability and the idle exit.
#include "AccessoryPairingManager.h"
#include "PairingWorld.h"

namespace {

using State = AccessoryPairingWizard::State;

constexpr std::uint64_t kSecond = 0x22;
const vorn::UUID kSecondPeripheralID = *vorn::UUID::fromString("7A7A7A7A-3333-4444-8555-666677778888");
const vorn::Data kSecondAccessoryID{0x01, 0x02, 0x03, 0x0D, 0x0E, 0x0F};

class ManagerTest : public PairingWorld {
public:
    std::shared_ptr<AccessoryPairingManager> manager;

    void attachSecond() {
        vorn::SimulatedPeripheralScript p = peripheralScript;
        p.peripheral = vorn::BluetoothPeripheral(kSecondPeripheralID, "Speaker");
        p.localName = "0D0E0F";
        stack->addPeripheral(p);
        vorn::SimulatedAccessoryScript a = accessoryScript;
        a.connectionID = kSecond;
        a.accessoryID = kSecondAccessoryID;
        accessories->attach(a);
    }
    void startManager(bool second = false) {
        stack->addPeripheral(peripheralScript);
        accessories->attach(accessoryScript);
        if (second) attachSecond();
        manager = AccessoryPairingManager::make(env);
        loop.runUntilIdle();
    }
    vorn::Dictionary infoWithTypes(vorn::Data types) {
        return {{vorn::QAPAppBTPairingConnectionIDKey, 0x33}, {vorn::QAPAppBTPairingTypesSupportedKey, types},
                {vorn::QAPAppBTPairingUUIDKey, kAccessoryID}};
    }
};

struct TypesCase {
    const char* name;
    vorn::Data types;
    bool queued;
    const char* logLine;
};

class SupportedTypes : public ManagerTest, public ::testing::WithParamInterface<TypesCase> {};

TEST_P(SupportedTypes, OnlyPasskeyIsQueued) {
    stack->setState(vorn::BluetoothState::Unknown);  // nothing starts on its own
    manager = AccessoryPairingManager::make(env);
    manager->enqueueDevice(infoWithTypes(GetParam().types));
    ASSERT_EQ(manager->accessoryQueue().size(), GetParam().queued ? 1u : 0u);
    if (GetParam().queued) {
        EXPECT_EQ(manager->accessoryQueue().front()->pairingMethod(), AccessoryPairingWizard::Passkey);
    }
    EXPECT_TRUE(logs.contains(GetParam().logLine)) << GetParam().logLine;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupportedTypes,
    ::testing::Values(
        TypesCase{"OutOfBandOnly", {1}, false, "Ignoring connected accessory 0x33 as it doesn't implement any supported pairing methods"},
        TypesCase{"OutOfBandAndPasskey", {1, 0}, true, "Queueing newly connected accessory 0x33 for pairing"},
        TypesCase{"Unknown", {7}, false, "Connected accessory 0x33 supports unknown pairing type 7"},
        TypesCase{"None", {}, false, "Ignoring connected accessory 0x33 as it doesn't implement any supported pairing methods"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, TwoAccessories_PairedInOrder_ThenIdleExit) {
    startManager(true);
    EXPECT_EQ(manager->currentAccessory(), nullptr);
    EXPECT_TRUE(manager->accessoryQueue().empty());
    EXPECT_EQ(env->store->pairedAccessories(),
              (vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID),
                           PairedAccessoryStore::entry(kSecondPeripheralID, kSecondAccessoryID)}));
    EXPECT_FALSE(manager->holdsPersistenceAssertion());
    EXPECT_EQ(cleanExitRequests, 1);
    EXPECT_TRUE(logs.contains("No accessories left to process"));
    EXPECT_EQ(accessories->registeredClients(), 1);
}

TEST_F(ManagerTest, NoAccessory_IdleExitAtOnce) {
    manager = AccessoryPairingManager::make(env);
    EXPECT_TRUE(manager->holdsPersistenceAssertion());
    loop.runUntilIdle();
    EXPECT_FALSE(manager->holdsPersistenceAssertion());
    EXPECT_EQ(cleanExitRequests, 1);
    EXPECT_TRUE(exits.empty());
}

TEST_F(ManagerTest, RunningAccessoryDisconnects_NextOneStarts) {
    alerts->setAutomaticResponse(std::nullopt);  // both rest at the approval
    startManager(true);
    ASSERT_NE(manager->currentAccessory(), nullptr);
    ASSERT_EQ(manager->currentAccessory()->connectionID(), kConnection);
    accessories->detach(kConnection);
    loop.runUntilIdle();
    EXPECT_TRUE(logs.contains("Dequeing accessory 0x11 in the middle of pairing"));
    ASSERT_NE(manager->currentAccessory(), nullptr);
    EXPECT_EQ(manager->currentAccessory()->connectionID(), kSecond);
    EXPECT_EQ(manager->currentAccessory()->state(), State::AskUserApproval);
}

TEST_F(ManagerTest, QueuedAccessoryDisconnects_IsDropped) {
    alerts->setAutomaticResponse(std::nullopt);
    startManager(true);
    ASSERT_EQ(manager->accessoryQueue().size(), 1u);
    accessories->detach(kSecond);
    accessories->post(vorn::QAPAppBTPairingDidDisconnectKey, note({{vorn::QAPAppBTPairingConnectionIDKey, 0x44}}));
    loop.runUntilIdle();
    EXPECT_TRUE(manager->accessoryQueue().empty());
    EXPECT_TRUE(logs.contains("Dequeueing disconnected accessory 0x22"));
    EXPECT_TRUE(logs.contains("Received accessory disconnection event for unqueued accessory 0x44"));
}

TEST_F(ManagerTest, BluetoothNotYetAvailable_WaitsForPowerOn) {
    stack->setState(vorn::BluetoothState::Unknown);
    startManager();
    EXPECT_TRUE(env->store->pairedAccessories().empty());
    EXPECT_EQ(accessories->registeredClients(), 0);
    stack->setState(vorn::BluetoothState::PoweredOn);
    loop.runUntilIdle();
    EXPECT_TRUE(logs.contains("Ready to process connected accessories"));
    EXPECT_EQ(env->store->pairedAccessories().size(), 1u);
}

struct UnavailableCase {
    const char* name;
    vorn::BluetoothState state;
    const char* logLine;
};

class BluetoothUnavailable : public ManagerTest, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(BluetoothUnavailable, ExitsWithStatusZero) {
    stack->setState(GetParam().state);
    startManager();
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_TRUE(logs.contains(GetParam().logLine));
    EXPECT_TRUE(alerts->alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(States, BluetoothUnavailable,
                         ::testing::Values(UnavailableCase{"Unsupported", vorn::BluetoothState::Unsupported,
                                                           "Skylace is not supported - exiting"},
                                           UnavailableCase{"Unauthorized", vorn::BluetoothState::Unauthorized,
                                                           "Skylace is not authorized - exiting"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, Reset_FailsRunningPairing_AndNothingIsQueuedTwice) {
    alerts->setAutomaticResponse(std::nullopt);
    startManager(true);
    ASSERT_EQ(manager->currentAccessory()->connectionID(), kConnection);
    stack->setState(vorn::BluetoothState::Resetting);
    loop.runUntilIdle();
    EXPECT_TRUE(logs.contains("Detected Skylace reset"));
    EXPECT_EQ(manager->currentAccessory(), nullptr);
    stack->setState(vorn::BluetoothState::PoweredOn);
    loop.runUntilIdle();
    // Both accessories are reported again; the queued one is not queued a second time.
    EXPECT_TRUE(logs.contains("Ignoring connected accessory 0x22 as it is already queued for pairing"));
    ASSERT_NE(manager->currentAccessory(), nullptr);
    EXPECT_EQ(manager->currentAccessory()->connectionID(), kSecond);
    ASSERT_EQ(manager->accessoryQueue().size(), 1u);
    EXPECT_EQ(manager->accessoryQueue().front()->connectionID(), kConnection);
}

TEST_F(ManagerTest, FinishFromAnotherWizard_Ignored) {
    alerts->setAutomaticResponse(std::nullopt);
    startManager();
    auto current = manager->currentAccessory();
    ASSERT_NE(current, nullptr);
    auto stranger = AccessoryPairingWizard::make(infoWithTypes({0}), 0, manager, env);
    manager->accessoryPairingWizardDidFinish(stranger, true);
    EXPECT_EQ(manager->currentAccessory(), current);
    EXPECT_TRUE(logs.containsSubstring("Received wizard finished event from device ("));
    EXPECT_TRUE(manager->holdsPersistenceAssertion());
}

}  // namespace
