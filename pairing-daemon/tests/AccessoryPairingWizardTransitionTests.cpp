// Every transition of the pairing wizard, one row each: the world is scripted
// to rest in the first state (and in the expected one), the stimulus is given,
// and the wizard must stand in the expected state with the expected log line.
#include "PairingWorld.h"

#include <functional>
#include <optional>

namespace {

using State = AccessoryPairingWizard::State;
using World = PairingWorld;

struct Transition {
    const char* name;
    std::optional<State> from;            // where the wizard rests before the stimulus
    std::function<void(World&)> setup;    // scripts the world before the start
    std::function<void(World&)> stimulus; // after the wizard came to rest
    State to;
    const char* logLine;
    int method = AccessoryPairingWizard::Passkey;
    std::function<void(World&)> check = nullptr;

    // Test listings show the row's name rather than its bytes.
    friend void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }
};

void none(World&) {}

auto rest(std::initializer_list<State> states) {
    std::vector<State> list(states);
    return [list](World& w) {
        for (State s : list) w.restIn(s);
    };
}

auto after(double seconds) {
    return [seconds](World& w) { w.loop.advanceBy(seconds); };
}

auto answerAlert(unsigned long flags) {
    return [flags](World& w) {
        ASSERT_EQ(w.alerts->liveAlerts().size(), 1u);
        w.alerts->respond(w.alerts->liveAlerts().front(), flags);
    };
}

auto postNote(const char* name, vorn::Dictionary info) {
    return [name, info](World& w) {
        vorn::Dictionary d = info;
        if (!d.contains(vorn::QAPAppBTPairingConnectionIDKey)) d.set(vorn::QAPAppBTPairingConnectionIDKey, static_cast<int>(kConnection));
        w.accessories->post(name, d);
    };
}

auto request(long type, std::optional<std::uint32_t> passkey, vorn::UUID from = kPeripheralID) {
    return [type, passkey, from](World& w) { w.stack->sendPairingRequest(vorn::BluetoothPeripheral(from, "Dock"), type, passkey); };
}

auto disconnect(int times) {
    return [times](World& w) {
        for (int i = 0; i < times; ++i) {
            w.stack->disconnectPeripheral(kPeripheralID, vorn::Error(vorn::kBluetoothErrorDomain, 7));
            w.loop.runUntilIdle();
        }
    };
}

vorn::Data tokenOf(const vorn::UUID& id) { return vorn::Data(id.bytes().begin(), id.bytes().end()); }

const Transition kTransitions[] = {
    {"Start_EstablishesLECommunication", std::nullopt, rest({State::ExchangeInitialState}), none,
     State::ExchangeInitialState, "Initialized \u2192 EstablishLECommunication"},
    {"EstablishLECommunication_StackUnavailable_Fails", std::nullopt,
     [](World& w) { w.stack->setState(vorn::BluetoothState::Unauthorized); }, none, State::Failed,
     "Failed to establish initial communication with Skylace - state is 3"},
    {"ExchangeInitialState_SendFails_Fails", std::nullopt,
     [](World& w) { w.accessoryScript.results["StartBLEUpdates"] = 7; }, none, State::Failed,
     "Failed to send StartBLEUpdates message to accessory"},
    {"ExchangeInitialState_PairInfo_TurnsOnBluetooth", State::ExchangeInitialState,
     rest({State::ExchangeInitialState, State::TurnOnBluetooth}),
     postNote(vorn::QAPAppBTPairingDidSendPairInfoKey, {{vorn::QAPAppBTPairingModeKey, 0}, {vorn::QAPAppBTPairingInfoKey, vorn::Array{}}}),
     State::TurnOnBluetooth, "Received 0 pairing token(s): <private>"},
    {"ExchangeInitialState_OtherMethod_Fails", State::ExchangeInitialState, rest({State::ExchangeInitialState}),
     postNote(vorn::QAPAppBTPairingDidSendPairInfoKey, {{vorn::QAPAppBTPairingModeKey, 1}}), State::Failed,
     "Accessory pairing method (1) does not match selected method (passkey)"},
    {"ExchangeInitialState_ShortToken_Fails", State::ExchangeInitialState, rest({State::ExchangeInitialState}),
     postNote(vorn::QAPAppBTPairingDidSendPairInfoKey,
              {{vorn::QAPAppBTPairingModeKey, 0}, {vorn::QAPAppBTPairingInfoKey, vorn::Array{vorn::Data(15, 1)}}}),
     State::Failed, "sent a pairing token of 15 bytes instead of 16"},
    {"ExchangeInitialState_Timeout_Fails", State::ExchangeInitialState, rest({State::ExchangeInitialState}), after(10),
     State::Failed, "after 10 seconds"},
    {"TurnOnBluetooth_AlreadyOn_DeterminesPairStatus", std::nullopt, rest({State::EnterPairingMode}), none,
     State::EnterPairingMode, "Bluetooth is already powered on - proceeding with pairing process"},
    {"TurnOnBluetooth_UserTurnsOn_DeterminesPairStatus", State::TurnOnBluetooth,
     rest({State::TurnOnBluetooth, State::EnterPairingMode}), answerAlert(vorn::kSystemAlertAlternateResponse),
     State::EnterPairingMode, "Bluetooth power is now ON"},
    {"TurnOnBluetooth_UserCancels_Fails", State::TurnOnBluetooth, rest({State::TurnOnBluetooth}),
     answerAlert(vorn::kSystemAlertDefaultResponse), State::Failed, "Failing pairing as user chose not to power Bluetooth on"},
    {"TurnOnBluetooth_PowerNeverComes_Fails", State::TurnOnBluetooth,
     [](World& w) {
         w.restIn(State::TurnOnBluetooth);
         w.stack->setPowerOnState(std::nullopt);
     },
     [](World& w) {
         answerAlert(vorn::kSystemAlertAlternateResponse)(w);
         w.loop.runUntilIdle();
         w.loop.advanceBy(10);
     },
     State::Failed, "Failed to receive Bluetooth power on event after 10 seconds"},
    {"TurnOnBluetooth_NoAnswer_Fails", State::TurnOnBluetooth, rest({State::TurnOnBluetooth}), after(120), State::Failed,
     "Failed to receive user response for accessory"},
    {"TurnOnBluetooth_AlertCannotShow_Fails", std::nullopt,
     [](World& w) {
         w.restIn(State::TurnOnBluetooth);
         w.alerts->failNextCreate();
     },
     none, State::Failed, "Failed to create notification with parameters"},
    {"DeterminePairStatus_AlreadyPaired_Finishes", std::nullopt,
     [](World& w) {
         w.stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"));
         w.env->store->setPairedAccessories({PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)});
         w.accessoryScript.tokens = {tokenOf(kPeripheralID)};
     },
     none, State::Finished, "is already paired via Skylace",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_TRUE(w.alerts->alerts().empty()); }},
    {"DeterminePairStatus_NotStored_ErasesNothing", std::nullopt, rest({State::EnterPairingMode}), none,
     State::EnterPairingMode, "No need to erase existing keys"},
    {"EraseExistingKeys_OldPairing_KeptUntilSuccess", std::nullopt,
     [](World& w) {
         w.rememberOldPairing();
         w.restIn(State::EnterPairingMode);
     },
     none, State::EnterPairingMode, "Keeping existing paired peripheral",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_TRUE(w.stack->isPaired(kOldPeripheralID)); }},
    {"EraseExistingKeys_OutOfBand_ExchangesOOBData", std::nullopt, [](World& w) { w.accessoryScript.pairInfoMode = 1; },
     none, State::ExchangeOOBData, "EraseExistingKeys \u2192 ExchangeOOBData", AccessoryPairingWizard::OutOfBand},
    {"ExchangeOOBData_PairDataIgnored", State::ExchangeOOBData, [](World& w) { w.accessoryScript.pairInfoMode = 1; },
     postNote(vorn::QAPAppBTPairingDidSendPairDataKey, {{vorn::QAPAppBTPairingDataKey, vorn::Data{1, 0, 0, 0}}}),
     State::ExchangeOOBData, "Received pair data notification with data", AccessoryPairingWizard::OutOfBand},
    {"ExchangeOOBData_Timeout_Fails", State::ExchangeOOBData, [](World& w) { w.accessoryScript.pairInfoMode = 1; },
     after(10), State::Failed, "Failed to receive OOB data from accessory", AccessoryPairingWizard::OutOfBand},
    {"EnterPairingMode_SendFails_Fails", std::nullopt, [](World& w) { w.accessoryScript.results["StateUpdate"] = 9; },
     none, State::Failed, "Failed to send DeviceStateUpdate message with pairing mode 'on' to accessory"},
    {"EnterPairingMode_ModeOn_Discovers", State::EnterPairingMode, rest({State::EnterPairingMode, State::DiscoverPeripheral}),
     postNote(vorn::QAPAppBTPairingDidUpdateStateKey, {{vorn::QAPAppBTPairingModeEnabledKey, true}}),
     State::DiscoverPeripheral, "Received state update with pairing mode enabled"},
    {"EnterPairingMode_ModeOff_Fails", State::EnterPairingMode, rest({State::EnterPairingMode}),
     postNote(vorn::QAPAppBTPairingDidUpdateStateKey, {{vorn::QAPAppBTPairingModeEnabledKey, false}}), State::Failed,
     "Received state update but pairing mode is NOT enabled"},
    {"EnterPairingMode_Timeout_Fails", State::EnterPairingMode, rest({State::EnterPairingMode}), after(10), State::Failed,
     "Failed to advance unexpected state 7 after 10 seconds"},
    {"EnterPairingMode_PairInfoIgnored", State::EnterPairingMode, rest({State::EnterPairingMode}),
     postNote(vorn::QAPAppBTPairingDidSendPairInfoKey, {{vorn::QAPAppBTPairingModeKey, 0}}), State::EnterPairingMode,
     "Ignoring pair info notification outside of initial exchange state"},
    {"EnterPairingMode_OtherAccessoryIgnored", State::EnterPairingMode, rest({State::EnterPairingMode}),
     postNote(vorn::QAPAppBTPairingDidUpdateStateKey,
              {{vorn::QAPAppBTPairingConnectionIDKey, 0x99}, {vorn::QAPAppBTPairingModeEnabledKey, true}}),
     State::EnterPairingMode, "Ignoring state update notification from unexpected accessory 0x99"},
    {"EnterPairingMode_StartAgainIgnored", State::EnterPairingMode, rest({State::EnterPairingMode}),
     [](World& w) { w.wizard->startPairing(); }, State::EnterPairingMode, "Ignoring start command as wizard is already running"},
    {"DiscoverPeripheral_Found_Connects", State::DiscoverPeripheral,
     rest({State::DiscoverPeripheral, State::ConnectPeripheral}),
     [](World& w) {
         auto p = w.peripheralScript;
         p.advertises = true;
         w.stack->addPeripheral(p);
     },
     State::ConnectPeripheral, "Found \"0A0B0C\" advertised by peripheral",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_FALSE(w.stack->isScanning()); }},
    {"DiscoverPeripheral_FoundTheKeptPeripheral_ErasesItFirst", State::EraseExistingKeys,
     [](World& w) {
         w.stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"));
         w.env->store->setPairedAccessories({PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)});
         w.stack->setAnswersUnpair(false);
     },
     none, State::EraseExistingKeys, "DiscoverPeripheral \u2192 EraseExistingKeys",
     AccessoryPairingWizard::Passkey, [](World& w) {
         EXPECT_EQ(w.stack->unpairRequests(), (std::vector<vorn::UUID>{kPeripheralID}));
         EXPECT_FALSE(w.stack->isScanning());
     }},
    {"EraseExistingKeys_UnpairNeverReported_AdvancesAfter5s", State::EraseExistingKeys,
     [](World& w) {
         w.stack->addPairedPeer(vorn::BluetoothPeripheral(kPeripheralID, "Dock"));
         w.env->store->setPairedAccessories({PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)});
         w.stack->setAnswersUnpair(false);
     },
     after(5), State::InitiatePairing, "Failed to erase existing keys after 5 seconds",
     AccessoryPairingWizard::Passkey, [](World& w) {
         // Still bonded: the stack asks for no pairing, and the wizard waits for one.
         EXPECT_TRUE(w.stack->pairingAnswers().empty());
     }},
    {"DiscoverPeripheral_OtherNamesThenTimeout_Fails", State::DiscoverPeripheral, rest({State::DiscoverPeripheral}),
     [](World& w) {
         vorn::SimulatedPeripheralScript other;
         other.peripheral = vorn::BluetoothPeripheral(kOldPeripheralID, "Speaker");
         other.localName = "0D0E0F";
         w.stack->addPeripheral(other);
         w.loop.runUntilIdle();
         w.loop.advanceBy(30);
     },
     State::Failed, "Failed to discover peripheral after 30 seconds"},
    {"DiscoverPeripheral_PairDataIgnored", State::DiscoverPeripheral, rest({State::DiscoverPeripheral}),
     postNote(vorn::QAPAppBTPairingDidSendPairDataKey, {{vorn::QAPAppBTPairingDataKey, vorn::Data{1, 0, 0, 0}}}),
     State::DiscoverPeripheral, "Ignoring pair data notification outside of data exchange states"},
    {"DiscoverPeripheral_BluetoothOff_Fails", State::DiscoverPeripheral, rest({State::DiscoverPeripheral}),
     [](World& w) { w.stack->setState(vorn::BluetoothState::PoweredOff); }, State::Failed,
     "Skylace powered off in the middle of accessory pairing"},
    {"ConnectPeripheral_Connected_InitiatesPairing", std::nullopt, rest({State::InitiatePairing}), none,
     State::InitiatePairing, "Successfully connected peripheral"},
    {"ConnectPeripheral_ConnectFails_Fails", std::nullopt, [](World& w) { w.peripheralScript.connects = false; }, none,
     State::Failed, "Failed to connect peripheral"},
    {"ConnectPeripheral_Timeout_Fails", State::ConnectPeripheral, rest({State::ConnectPeripheral}), after(30),
     State::Failed, "after 30 seconds"},
    {"InitiatePairing_PasskeyDisplay_ExchangesPasskey", State::InitiatePairing,
     rest({State::InitiatePairing, State::ExchangePasskeyData}), request(1, kPasskey), State::ExchangePasskeyData,
     "Received \"passkey display\" pairing request from peripheral",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_EQ(w.wizard->passkey(), kPasskey); }},
    {"InitiatePairing_PasskeyEntry_LeavesPasskeyToAccessory", State::InitiatePairing,
     rest({State::InitiatePairing, State::ExchangePasskeyData}), request(2, kPasskey), State::ExchangePasskeyData,
     "Received \"passkey entry\" pairing request from peripheral",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_EQ(w.wizard->passkey(), std::nullopt); }},
    {"InitiatePairing_TypeMismatch_Refused", State::InitiatePairing, rest({State::InitiatePairing}), request(5, std::nullopt),
     State::InitiatePairing, "as type (5) doesn't match what we negotiated (passkey)",
     AccessoryPairingWizard::Passkey, [](World& w) {
         ASSERT_FALSE(w.stack->pairingAnswers().empty());
         EXPECT_FALSE(w.stack->pairingAnswers().back().accept);
     }},
    {"InitiatePairing_OtherPeripheral_Refused", State::InitiatePairing, rest({State::InitiatePairing}),
     request(1, kPasskey, kOldPeripheralID), State::InitiatePairing, "Failing unexpected pairing request from peripheral"},
    {"InitiatePairing_Disconnect_Reconnects", State::InitiatePairing, rest({State::InitiatePairing}), disconnect(1),
     State::InitiatePairing, "InitiatePairing \u2192 ConnectPeripheral",
     AccessoryPairingWizard::Passkey, [](World& w) {
         EXPECT_EQ(w.wizard->connectionTryCount(), 1u);
         EXPECT_EQ(w.stack->connectCount(kPeripheralID), 2);
     }},
    {"InitiatePairing_SixthDisconnect_Fails", State::InitiatePairing, rest({State::InitiatePairing}), disconnect(6),
     State::Failed, "Unexpectedly disconnected peripheral",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_EQ(w.stack->connectCount(kPeripheralID), 6); }},
    {"InitiatePairing_Timeout_Fails", State::InitiatePairing, rest({State::InitiatePairing}), after(30), State::Failed,
     "Failed to receive pairing request for peripheral"},
    {"ExchangePasskeyData_SendFails_Fails", std::nullopt, [](World& w) { w.accessoryScript.results["PairingData"] = 5; },
     none, State::Failed, "Failed to send DevicePairingData message with passkey <private> to accessory"},
    {"ExchangePasskeyData_AccessoryPasskey_AsksUser", std::nullopt,
     [](World& w) {
         w.restIn(State::AskUserApproval);
         w.peripheralScript.pairingRequestType = 2;
         w.accessoryScript.passkey = kPasskey;
     },
     none, State::AskUserApproval, "Received pair data notification with passkey <private>",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_EQ(w.wizard->passkey(), kPasskey); }},
    {"ExchangePasskeyData_ExtraneousPasskey_Fails", std::nullopt, [](World& w) { w.accessoryScript.passkey = 99; }, none,
     State::Failed, "Accessory provided extraneous passkey in pair data notification"},
    {"ExchangePasskeyData_MissingPasskey_Fails", std::nullopt, [](World& w) { w.peripheralScript.pairingRequestType = 2; },
     none, State::Failed, "Accessory failed to provide passkey in pair data notification"},
    {"ExchangePasskeyData_ShortData_Fails", std::nullopt, [](World& w) { w.accessoryScript.rawPairData = vorn::Data{1, 2, 3}; },
     none, State::Failed, "sent 3 bytes of pair data instead of 4"},
    {"ExchangePasskeyData_Timeout_Fails", State::ExchangePasskeyData, rest({State::ExchangePasskeyData}), after(10),
     State::Failed, "Failed to receive passkey data from accessory"},
    {"AskUserApproval_Approved_AcceptsPairing", State::AskUserApproval,
     rest({State::AskUserApproval, State::AcceptPairing}), answerAlert(vorn::kSystemAlertAlternateResponse),
     State::AcceptPairing, "Accepting pairing to accessory",
     AccessoryPairingWizard::Passkey, [](World& w) {
         ASSERT_EQ(w.stack->pairingAnswers().size(), 1u);
         EXPECT_TRUE(w.stack->pairingAnswers()[0].accept);
         EXPECT_EQ(w.stack->pairingAnswers()[0].data.integer(vorn::kBluetoothPairingPasskeyKey), kPasskey);
     }},
    {"AskUserApproval_Declined_Fails", State::AskUserApproval, rest({State::AskUserApproval}),
     answerAlert(vorn::kSystemAlertDefaultResponse), State::Failed, "Failing pairing upon user rejection"},
    {"AskUserApproval_NoAnswer_Fails", State::AskUserApproval, rest({State::AskUserApproval}), after(120), State::Failed,
     "Failed to receive user response for accessory",
     AccessoryPairingWizard::Passkey, [](World& w) { EXPECT_TRUE(w.alerts->alerts().back().cancelled); }},
    {"AskUserApproval_AlertCannotShow_Fails", std::nullopt,
     [](World& w) {
         w.restIn(State::AskUserApproval);
         w.accessoryScript.passkey = 0;
         w.alerts->failNextSource();
     },
     none, State::Failed, "Failed to create run loop source for notification"},
    {"AcceptPairing_Paired_SendsPairingInfo", std::nullopt, rest({State::SendPairingInfo}), none, State::SendPairingInfo,
     "Successfully paired peripheral"},
    {"AcceptPairing_PairingFails_Fails", std::nullopt, [](World& w) { w.peripheralScript.pairingSucceeds = false; }, none,
     State::Failed, "Failed to pair peripheral"},
    {"SendPairingInfo_Success_StoresAndFinishes", std::nullopt, none, none, State::Finished,
     "Received state update with pairing state success"},
    {"SendPairingInfo_NotSuccess_Fails", std::nullopt, [](World& w) { w.accessoryScript.pairingStateAnswer = 3; }, none,
     State::Failed, "Received state update but pairing state is NOT success"},
    {"SendPairingInfo_SendFails_Fails", std::nullopt, [](World& w) { w.accessoryScript.results["PairingInfoUpdate"] = 4; },
     none, State::Failed, "Failed to send DevicePairingInfoUpdate message with pairing token <private> to accessory"},
    {"SendPairingInfo_Timeout_Fails", State::SendPairingInfo, rest({State::SendPairingInfo}), after(10), State::Failed,
     "Failed to receive pair state update from accessory"},
    {"StorePairingInfo_StoresEntry_Finishes", std::nullopt, none, none, State::Finished, "Storing new paired accessory info",
     AccessoryPairingWizard::Passkey, [](World& w) {
         EXPECT_EQ(w.env->store->pairedAccessories(),
                   (vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)}));
     }},
};

class WizardTransition : public PairingWorld, public ::testing::WithParamInterface<Transition> {};

TEST_P(WizardTransition, MovesToExpectedState) {
    const Transition& t = GetParam();
    t.setup(*this);
    startWizard(t.method);
    if (t.from) {
        ASSERT_EQ(AccessoryPairingWizard::toString(wizard->state()), std::string(AccessoryPairingWizard::toString(*t.from)));
    }
    t.stimulus(*this);
    loop.runUntilIdle();
    EXPECT_EQ(AccessoryPairingWizard::toString(wizard->state()), std::string(AccessoryPairingWizard::toString(t.to)));
    EXPECT_TRUE(logged(t.logLine)) << "missing log line: " << t.logLine;
    // The delegate hears the end once, with the right outcome, and only at the end.
    const bool ended = t.to == State::Finished || t.to == State::Failed;
    ASSERT_EQ(recorder->finishes.size(), ended ? 1u : 0u);
    if (ended) {
        EXPECT_EQ(recorder->finishes[0].second, t.to == State::Finished);
    }
    if (t.check) t.check(*this);
}

INSTANTIATE_TEST_SUITE_P(AllTransitions, WizardTransition, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
