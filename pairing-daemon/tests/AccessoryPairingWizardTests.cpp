// The wizard's behaviour across several transitions: stale timers, secrets in
// the log, what happens to an earlier pairing, special accessories, signposts.
#include "PairingWorld.h"

#include <algorithm>

namespace {

using State = AccessoryPairingWizard::State;
using WizardTest = PairingWorld;

vorn::Data tokenOf(const vorn::UUID& id) { return vorn::Data(id.bytes().begin(), id.bytes().end()); }

TEST_F(WizardTest, StaleTimerAfterReconnect_DoesNotFailThePairing) {
    restIn(State::InitiatePairing);
    startWizard();
    loop.advanceBy(25);
    stack->disconnectPeripheral(kPeripheralID, std::nullopt);
    loop.runUntilIdle();
    ASSERT_EQ(wizard->state(), State::InitiatePairing);
    ASSERT_EQ(wizard->connectionTryCount(), 1u);

    loop.advanceBy(10);  // the first entry's 30 s timer is due now
    EXPECT_EQ(wizard->state(), State::InitiatePairing);
    EXPECT_TRUE(logs.contains("Checking timeout for state 10 (current: 10)"));

    loop.advanceBy(20);  // the second entry's own timer
    EXPECT_EQ(wizard->state(), State::Failed);
}

TEST_F(WizardTest, PasskeyAndTokens_NeverInTheLog) {
    const vorn::UUID accessoryToken = *vorn::UUID::fromString("12345678-9ABC-4DEF-8123-456789ABCDEF");
    accessoryScript.tokens = {tokenOf(accessoryToken)};
    startWizard();
    ASSERT_EQ(wizard->state(), State::Finished);
    ASSERT_EQ(wizard->passkey(), kPasskey);
    for (const auto& message : logs.messages()) {
        EXPECT_EQ(message.find(std::to_string(kPasskey)), std::string::npos) << message;
        EXPECT_EQ(message.find(accessoryToken.uuidString()), std::string::npos) << message;
        // The peripheral's identifier is the token we give the accessory.
        EXPECT_EQ(message.find(kPeripheralID.uuidString()), std::string::npos) << message;
    }
    EXPECT_TRUE(logs.containsSubstring("Sending pairing token <private> to accessory"));
    EXPECT_TRUE(logs.containsSubstring("Received 1 pairing token(s): <private>"));
}

TEST_F(WizardTest, NamesReadableWithoutPrivateLogging) {
    vorn::LogSystem::setPrivateLoggingEnabled(false);
    startWizard();
    ASSERT_EQ(wizard->state(), State::Finished);
    EXPECT_TRUE(logged("Starting LE peripheral discovery, looking for \"0A0B0C\""));
    EXPECT_TRUE(logged("Found \"0A0B0C\" advertised by peripheral \"Dock\""));
    EXPECT_TRUE(logged("Successfully paired peripheral \"Dock\""));
    EXPECT_TRUE(logged("Sending initial state to accessory \"<AccessoryPairingWizard: 0x"));
    EXPECT_TRUE(logged("connectionID = 0x11, accessoryID = {length = 6, bytes = 0x0102030a0b0c}, pairingMethod = passkey"));
    EXPECT_TRUE(logged("PairedAccessoryRemoteIdentifier = {length = 6, bytes = 0x0102030a0b0c}"));
    // What stays masked: the passkey and the tokens.
    EXPECT_TRUE(logged("Sending passkey <private> to accessory"));
    EXPECT_TRUE(logged("Sending pairing token <private> to accessory"));
    EXPECT_TRUE(logged("PairedAccessoryLocalIdentifier = \"<private>\""));
}

TEST_F(WizardTest, PassKeyTravelsLittleEndianOnTheWire) {
    startWizard();
    auto call = std::find_if(accessories->calls().begin(), accessories->calls().end(),
                             [](const auto& c) { return c.name == "PairingData"; });
    ASSERT_NE(call, accessories->calls().end());
    EXPECT_EQ(call->data, (vorn::Data{0x63, 0x5E, 0x07, 0x00}));  // 482915 = 0x00075E63
    auto info = std::find_if(accessories->calls().begin(), accessories->calls().end(),
                             [](const auto& c) { return c.name == "PairingInfoUpdate"; });
    ASSERT_NE(info, accessories->calls().end());
    EXPECT_EQ(info->data, tokenOf(kPeripheralID));
}

TEST_F(WizardTest, FinishAndFailAfterTheEnd_DoNothing) {
    startWizard();
    ASSERT_EQ(wizard->state(), State::Finished);
    wizard->failPairing();
    wizard->finishPairing();
    loop.runUntilIdle();
    EXPECT_EQ(wizard->state(), State::Finished);
    ASSERT_EQ(recorder->finishes.size(), 1u);
    EXPECT_TRUE(recorder->finishes[0].second);
    auto names = accessories->callNames(kConnection);
    EXPECT_EQ(std::count(names.begin(), names.end(), "StopBLEUpdates"), 1);
}

// An earlier pairing of the same accessory with another peripheral.
struct EarlierPairingCase {
    const char* name;
    std::function<void(WizardTest&)> endPairing;
    bool approved;
};

class EarlierPairing : public PairingWorld, public ::testing::WithParamInterface<EarlierPairingCase> {};

TEST_P(EarlierPairing, GoesOnlyWhenTheNewPairingSucceeds) {
    rememberOldPairing();
    restIn(State::AskUserApproval);
    startWizard();
    ASSERT_EQ(wizard->state(), State::AskUserApproval);
    GetParam().endPairing(*this);
    loop.runUntilIdle();

    const bool approved = GetParam().approved;
    EXPECT_EQ(wizard->state(), approved ? State::Finished : State::Failed);
    EXPECT_EQ(stack->isPaired(kOldPeripheralID), !approved);
    EXPECT_EQ(stack->isPaired(kPeripheralID), approved);
    vorn::Array expected{PairedAccessoryStore::entry(kOldPeripheralID, kAccessoryID)};
    if (approved) expected.push_back(PairedAccessoryStore::entry(kPeripheralID, kAccessoryID));
    EXPECT_EQ(env->store->pairedAccessories(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EarlierPairing,
    ::testing::Values(
        EarlierPairingCase{"Approved",
                           [](WizardTest& w) { w.alerts->respond(w.alerts->liveAlerts().front(), vorn::kSystemAlertAlternateResponse); },
                           true},
        EarlierPairingCase{"Declined",
                           [](WizardTest& w) { w.alerts->respond(w.alerts->liveAlerts().front(), vorn::kSystemAlertDefaultResponse); },
                           false},
        EarlierPairingCase{"TimedOut", [](WizardTest& w) { w.loop.advanceBy(120); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WizardTest, PairingStoredOutsideTheContainer_MovedInAndRecognised) {
    legacy->setValue(kPairedAccessoriesKey, vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)});
    stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"));
    accessoryScript.tokens = {tokenOf(kPeripheralID)};
    startWizard();
    EXPECT_EQ(wizard->state(), State::Finished);
    EXPECT_TRUE(alerts->alerts().empty());
    EXPECT_EQ(container->valueForKey(kPairedAccessoriesKey),
              vorn::Value(vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)}));
    EXPECT_EQ(legacy->valueForKey(kPairedAccessoriesKey), std::nullopt);
}

TEST_F(WizardTest, StaleEntry_DroppedAndReplacedByNewPairing) {
    env->store->setPairedAccessories({PairedAccessoryStore::entry(kOldPeripheralID, kAccessoryID)});  // peer unknown to the stack
    startWizard();
    EXPECT_EQ(wizard->state(), State::Finished);
    EXPECT_TRUE(logs.containsSubstring("is no longer paired via Skylace"));
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)}));
}

// The accessory lost our token, but the stack still holds a bond with the
// very peripheral: it would use that bond instead of pairing, so the bond goes
// before the pairing and the pairing then happens as for a new accessory.
struct StaleBondCase {
    const char* name;
    std::function<void(WizardTest&)> remember;
};

class StaleBondOfThePeripheral : public PairingWorld, public ::testing::WithParamInterface<StaleBondCase> {};

TEST_P(StaleBondOfThePeripheral, ErasedFirstThenPairedAgain) {
    GetParam().remember(*this);
    startWizard();
    EXPECT_EQ(wizard->state(), State::Finished);
    EXPECT_TRUE(logs.containsSubstring("Peripheral \"Dock\" is the one paired before"));
    EXPECT_TRUE(logs.containsSubstring("Successfully unpaired old peripheral \"Dock\""));
    EXPECT_EQ(stack->unpairRequests(), (std::vector<vorn::UUID>{kPeripheralID}));
    EXPECT_TRUE(stack->isPaired(kPeripheralID));
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)}));
    EXPECT_EQ(accessories->tokens(kConnection), (std::vector<vorn::Data>{tokenOf(kPeripheralID)}));
}

INSTANTIATE_TEST_SUITE_P(
    Remembered, StaleBondOfThePeripheral,
    ::testing::Values(
        StaleBondCase{"InTheStore",
                      [](WizardTest& w) {
                          w.stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"));
                          w.env->store->setPairedAccessories({PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)});
                      }},
        StaleBondCase{"ByTheQuorvinTag",
                      [](WizardTest& w) {
                          w.accessoryScript.manufacturer = "Quorvin Inc.";
                          w.accessoryScript.model = "R2958";
                          w.stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"), {"R2958"});
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WizardTest, QuorvinAccessory_TaggedAndItsTaggedOldPeerReplaced) {
    accessoryScript.manufacturer = "Quorvin Inc.";
    accessoryScript.model = "R2958";
    stack->addPairedPeer(vorn::BluetoothPeripheral(kOldPeripheralID, "Old"), {"R2958"});
    startWizard();
    EXPECT_EQ(wizard->accessoryType(), 1u);
    EXPECT_EQ(wizard->state(), State::Finished);
    EXPECT_TRUE(logs.contains("Accessory \"R2958\" is an Quorvin device"));
    EXPECT_EQ(stack->tags(kPeripheralID), (std::set<std::string>{"FastConnection", "R2958"}));
    EXPECT_FALSE(stack->isPaired(kOldPeripheralID));
}

TEST_F(WizardTest, OtherAccessory_NotTagged) {
    startWizard();
    EXPECT_EQ(wizard->accessoryType(), 0u);
    EXPECT_TRUE(stack->tags(kPeripheralID).empty());
}

TEST_F(WizardTest, FailureAfterPairing_UnpairsTheNewPeer) {
    accessoryScript.pairingStateAnswer = 3;
    startWizard();
    EXPECT_EQ(wizard->state(), State::Failed);
    EXPECT_EQ(stack->unpairRequests(), (std::vector<vorn::UUID>{kPeripheralID}));
    EXPECT_TRUE(env->store->pairedAccessories().empty());
}

TEST_F(WizardTest, FailureBeforePairing_DropsTheLink) {
    restIn(State::AskUserApproval);
    startWizard();
    ASSERT_TRUE(stack->isConnected(kPeripheralID));
    alerts->respond(alerts->liveAlerts().front(), vorn::kSystemAlertDefaultResponse);
    loop.runUntilIdle();
    EXPECT_FALSE(stack->isConnected(kPeripheralID));
    EXPECT_TRUE(stack->unpairRequests().empty());
    EXPECT_TRUE(logs.containsSubstring("Disconnected peripheral"));
}

TEST_F(WizardTest, BluetoothOnWhileAsking_WithdrawsThePowerAlert) {
    restIn(State::TurnOnBluetooth);
    restIn(State::EnterPairingMode);
    startWizard();
    ASSERT_EQ(alerts->liveAlerts().size(), 1u);
    stack->setState(vorn::BluetoothState::PoweredOn);
    loop.runUntilIdle();
    EXPECT_EQ(wizard->state(), State::EnterPairingMode);
    EXPECT_TRUE(alerts->liveAlerts().empty());
    EXPECT_TRUE(alerts->alerts().front().cancelled);
}

TEST_F(WizardTest, AlertTexts_FromTheBluetoothBundle) {
    restIn(State::AskUserApproval);
    env->deviceName = [] { return std::string("Ada's Vessa"); };
    startWizard();
    ASSERT_EQ(alerts->alerts().size(), 1u);
    const auto& options = alerts->alerts().front().options;
    EXPECT_EQ(options.string(vorn::kSystemAlertHeaderKey), "Bluetooth Pairing Request");
    EXPECT_EQ(options.string(vorn::kSystemAlertMessageKey), "\"Dock\" would like to pair with your Ada's Vessa.");
    EXPECT_EQ(options.string(vorn::kSystemAlertDefaultButtonKey), "Cancel");
    EXPECT_EQ(options.string(vorn::kSystemAlertAlternateButtonKey), "Pair");
    EXPECT_EQ(options.boolean(vorn::kSystemAlertSuperModalKey), true);
}

TEST_F(WizardTest, Signposts_FollowTheSwitchAtTheNextStateChange) {
    bool enabled = false;
    std::vector<std::uint64_t> traced;
    env->readSignposts = [&] { return enabled; };
    env->trace = [&](std::uint32_t code, std::uint64_t state) {
        EXPECT_EQ(code, 0x2B830324u);
        traced.push_back(state);
    };
    restIn(State::EnterPairingMode);
    startWizard();
    EXPECT_TRUE(traced.empty());
    enabled = true;
    accessories->post(vorn::QAPAppBTPairingDidUpdateStateKey,
                      note({{vorn::QAPAppBTPairingModeEnabledKey, true}}));
    loop.runUntilIdle();
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.front(), 7u);  // the state being left
}

struct DiscoveryNameCase {
    vorn::Data id;
    const char* name;
};

class DiscoveryName : public ::testing::TestWithParam<DiscoveryNameCase> {};

TEST_P(DiscoveryName, HexOfBytesFromTheFourthOn) {
    EXPECT_EQ(AccessoryPairingWizard::discoveryNameForAccessoryID(GetParam().id), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscoveryName,
                         ::testing::Values(DiscoveryNameCase{{}, ""}, DiscoveryNameCase{{1, 2, 3}, ""},
                                           DiscoveryNameCase{{1, 2, 3, 0xab}, "AB"},
                                           DiscoveryNameCase{{0, 0, 0, 0x0a, 0xff, 0x00}, "0AFF00"}));

TEST_F(WizardTest, ShortAccessoryID_MatchesNoNamelessAdvertisement) {
    accessoryScript.accessoryID = {1, 2, 3};
    peripheralScript.localName = "";
    startWizard();
    EXPECT_EQ(wizard->state(), State::DiscoverPeripheral);
    loop.advanceBy(30);
    EXPECT_EQ(wizard->state(), State::Failed);
}

TEST_F(WizardTest, Description_NamesStateConnectionAndMethod) {
    restIn(State::EnterPairingMode);
    startWizard();
    std::string d = wizard->description();
    EXPECT_NE(d.find("<AccessoryPairingWizard: 0x"), std::string::npos) << d;
    EXPECT_NE(d.find("state = 7, connectionID = 0x11, accessoryID = "), std::string::npos) << d;
    EXPECT_NE(d.find("pairingMethod = passkey, peripheral = (null)>"), std::string::npos) << d;
}

}  // namespace
