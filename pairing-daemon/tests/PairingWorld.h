// A scripted world for the daemon's tests: the manual-clock main loop, a
// simulated stack with one accessory's peripheral, the simulated accessory
// service, recorded alerts and an in-memory paired-accessory store.
#pragma once

#include "AccessoryPairingWizard.h"
#include "BTDaemonAlert.h"
#include "BTZephrelEnvironment.h"
#include "PairedAccessoryStore.h"

#include "SystemAlerts/RecordingAlertService.h"
#include "Bluetooth/SimulatedAccessoryService.h"
#include "Bluetooth/SimulatedBluetoothStack.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

class MemoryPreferencesDomain : public PreferencesDomain {
public:
    explicit MemoryPreferencesDomain(std::string where) : where_(std::move(where)) {}
    std::optional<vorn::Value> valueForKey(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& key, vorn::Value value) override { values_[key] = std::move(value); }
    void removeValue(const std::string& key) override { values_.erase(key); }
    std::optional<vorn::Error> synchronize() override { return std::nullopt; }
    std::string location() const override { return where_; }

private:
    std::string where_;
    std::map<std::string, vorn::Value> values_;
};

struct FinishRecorder : AccessoryPairingWizardDelegate {
    void accessoryPairingWizardDidFinish(const std::shared_ptr<AccessoryPairingWizard>& wizard, bool success) override {
        finishes.push_back({wizard.get(), success});
    }
    std::vector<std::pair<AccessoryPairingWizard*, bool>> finishes;
};

// Log settings for exact texts: debug lines on, private values shown, no stderr.
struct LogSettings {
    LogSettings() {
        vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Debug);
        vorn::LogSystem::setPrivateLoggingEnabled(true);
        vorn::LogSystem::setStderrEnabled(false);
    }
    ~LogSettings() {
        vorn::LogSystem::setMinimumLevel(level);
        vorn::LogSystem::setPrivateLoggingEnabled(false);
        vorn::LogSystem::setStderrEnabled(true);
    }
    vorn::LogLevel level = vorn::LogSystem::minimumLevel();
};

inline const vorn::UUID kPeripheralID = *vorn::UUID::fromString("6F1C2B3A-1111-4222-8333-444455556666");
inline const vorn::UUID kOldPeripheralID = *vorn::UUID::fromString("0B0B0B0B-2222-4333-8444-555566667777");
inline constexpr std::uint64_t kConnection = 0x11;
inline constexpr std::uint32_t kPasskey = 482915;
inline const vorn::Data kAccessoryID{0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C};

class PairingWorld : public ::testing::Test {
public:
    vorn::TestRunLoop loop;  // first: built first, destroyed last
    LogSettings logSettings;
    vorn::LogCapture logs;
    std::shared_ptr<vorn::SimulatedBluetoothStack> stack = vorn::SimulatedBluetoothStack::make();
    std::shared_ptr<vorn::SimulatedAccessoryService> accessories = std::make_shared<vorn::SimulatedAccessoryService>();
    std::shared_ptr<vorn::RecordingAlertService> alerts = std::make_shared<vorn::RecordingAlertService>();
    std::shared_ptr<MemoryPreferencesDomain> container = std::make_shared<MemoryPreferencesDomain>("container");
    std::shared_ptr<MemoryPreferencesDomain> legacy = std::make_shared<MemoryPreferencesDomain>("legacy");
    std::shared_ptr<BTZephrelEnvironment> env = makeEnvironment();
    std::shared_ptr<FinishRecorder> recorder = std::make_shared<FinishRecorder>();
    vorn::SimulatedPeripheralScript peripheralScript = defaultPeripheral();
    vorn::SimulatedAccessoryScript accessoryScript = defaultAccessory();
    std::shared_ptr<AccessoryPairingWizard> wizard;

    PairingWorld() { alerts->setAutomaticResponse(vorn::kSystemAlertAlternateResponse); }

    std::shared_ptr<BTZephrelEnvironment> makeEnvironment() {
        auto e = std::make_shared<BTZephrelEnvironment>();
        e->bluetooth = stack;
        e->accessories = accessories;
        e->alerts = alerts;
        e->store = PairedAccessoryStore::make(container, legacy);
        e->exitProcess = [this](int status) { exits.push_back(status); };
        e->requestCleanExit = [this] { ++cleanExitRequests; };
        return e;
    }
    static vorn::SimulatedPeripheralScript defaultPeripheral() {
        vorn::SimulatedPeripheralScript p;
        p.peripheral = vorn::BluetoothPeripheral(kPeripheralID, "Dock");
        p.localName = "0A0B0C";
        p.pairingRequestType = 1;
        p.passkey = kPasskey;
        return p;
    }
    static vorn::SimulatedAccessoryScript defaultAccessory() {
        vorn::SimulatedAccessoryScript a;
        a.connectionID = kConnection;
        a.accessoryID = kAccessoryID;
        return a;
    }

    // Puts the scripts in place and starts a wizard for the accessory.
    void startWizard(int method = AccessoryPairingWizard::Passkey) {
        stack->addPeripheral(peripheralScript);
        accessories->attach(accessoryScript);
        auto info = accessories->QAPBluetoothDeviceAllocAccessoryPairingInfo(kConnection);
        wizard = AccessoryPairingWizard::make(*info, method, recorder, env);
        wizard->startPairing();
        loop.runUntilIdle();
    }

    using State = AccessoryPairingWizard::State;
    // Scripts the world so that the wizard comes to rest in `state`.
    void restIn(State state) {
        switch (state) {
        case State::ExchangeInitialState: accessoryScript.pairInfoMode.reset(); break;
        case State::TurnOnBluetooth:
            stack->setState(vorn::BluetoothState::PoweredOff);
            alerts->setAutomaticResponse(std::nullopt);
            break;
        case State::EnterPairingMode: accessoryScript.pairingModeAnswer.reset(); break;
        case State::DiscoverPeripheral: peripheralScript.advertises = false; break;
        case State::ConnectPeripheral: peripheralScript.answersConnect = false; break;
        case State::InitiatePairing: peripheralScript.pairingRequestType = -1; break;
        case State::ExchangePasskeyData: accessoryScript.passkey.reset(); break;
        case State::AskUserApproval: alerts->setAutomaticResponse(std::nullopt); break;
        case State::AcceptPairing: peripheralScript.answersPairing = false; break;
        case State::SendPairingInfo: accessoryScript.pairingStateAnswer.reset(); break;
        default: break;
        }
    }

    // A stored pairing of this accessory with another peripheral the stack still knows.
    void rememberOldPairing() {
        stack->addPairedPeer(vorn::BluetoothPeripheral(kOldPeripheralID, "Old Dock"));
        env->store->setPairedAccessories({PairedAccessoryStore::entry(kOldPeripheralID, kAccessoryID)});
    }

    vorn::Dictionary note(std::initializer_list<std::pair<const std::string, vorn::Value>> items) {
        vorn::Dictionary d(items);
        if (!d.contains(vorn::QAPAppBTPairingConnectionIDKey)) d.set(vorn::QAPAppBTPairingConnectionIDKey, static_cast<int>(kConnection));
        return d;
    }

    bool logged(const std::string& text) const { return logs.containsSubstring(text); }

    std::vector<int> exits;
    int cleanExitRequests = 0;
};
