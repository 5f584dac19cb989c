// Pairs one accessory that is attached through the accessory service and is
// also a Bluetooth LE peripheral: it tells the accessory our state, finds and
// connects its LE side, answers the pairing agent, asks the user, remembers
// the pairing and reports the end to its delegate.
//
//   auto wizard = AccessoryPairingWizard::make(info, 0 /* passkey */, manager, environment);
//   wizard->startPairing();   // ... accessoryPairingWizardDidFinish(wizard, success) once
//
// A strict state machine; every wait for the outside is guarded by a timer
// (see AccessoryPairingWizardStates.md beside this file for the table). The
// delegate hears the end exactly once; finish and fail do nothing after it.
// Main thread only.
#pragma once

#include "AccessoryPairingWizardDelegate.h"
#include "BTZephrelEnvironment.h"

#include "Bluetooth/BluetoothCentralManager.h"
#include "Bluetooth/BluetoothPairingAgent.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UUID.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class BTDaemonAlert;

class AccessoryPairingWizard : public std::enable_shared_from_this<AccessoryPairingWizard>,
                               public vorn::BluetoothCentralManagerDelegate,
                               public vorn::BluetoothPairingAgentDelegate {
public:
    enum class State : unsigned long {
        Initialized = 0,
        EstablishLECommunication = 1,
        ExchangeInitialState = 2,
        TurnOnBluetooth = 3,
        DeterminePairStatus = 4,
        EraseExistingKeys = 5,
        ExchangeOOBData = 6,
        EnterPairingMode = 7,
        DiscoverPeripheral = 8,
        ConnectPeripheral = 9,
        InitiatePairing = 10,
        ExchangePasskeyData = 11,
        AskUserApproval = 12,
        AcceptPairing = 13,
        SendPairingInfo = 14,
        StorePairingInfo = 15,
        Finished = 16,
        Failed = 17,
    };
    enum class Event {
        Start,
        CentralStateUpdated,
        PairInfoReceived,
        StateUpdateReceived,
        PairDataReceived,
        PeripheralDiscovered,
        PeripheralConnected,
        PeripheralConnectFailed,
        PeripheralDisconnected,
        PairingRequested,
        PairingCompleted,
        PairingFailed,
        PeerUnpaired,
        PowerAlertAnswered,
        ApprovalAlertAnswered,
        TimerExpired,
    };
    static const char* toString(State state);
    static const char* toString(Event event);

    enum PairingMethod : int { Passkey = 0, OutOfBand = 1 };

    static std::shared_ptr<AccessoryPairingWizard> make(const vorn::Dictionary& accessoryInfo, int pairingMethod,
                                                        std::weak_ptr<AccessoryPairingWizardDelegate> delegate,
                                                        std::shared_ptr<BTZephrelEnvironment> environment);
    ~AccessoryPairingWizard() override;

    void startPairing();
    void advanceState();
    void finishPairing();
    void failPairing();

    // "%02X" of every byte from the fourth on; empty for 3 bytes or fewer.
    static std::string discoveryNameForAccessoryID(const vorn::Data& accessoryID);

    void startExpirationTimer(unsigned long seconds);
    void timerExpiredWithState(State state, unsigned long after, std::uint64_t entry);

    // Accessory notifications (each checked against our connection id).
    void handleAccessoryDidUpdateStateNotification(const vorn::Dictionary& info);
    void handleAccessoryPairInfoNotification(const vorn::Dictionary& info);
    void handleAccessoryPairDataNotification(const vorn::Dictionary& info);

    // The stored list of paired accessories.
    vorn::Array pairedAccessories() const;
    void setPairedAccessories(const vorn::Array& entries);

    // BluetoothCentralManagerDelegate
    void centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) override;
    void centralManagerDidDiscoverPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral& peripheral,
                                             const vorn::Dictionary& advertisementData, long rssi) override;
    void centralManagerDidConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&) override;
    void centralManagerDidFailToConnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                                  const std::optional<vorn::Error>& error) override;
    void centralManagerDidDisconnectPeripheral(vorn::BluetoothCentralManager&, const vorn::BluetoothPeripheral&,
                                               const std::optional<vorn::Error>& error) override;

    // BluetoothPairingAgentDelegate
    void pairingAgentDidReceivePairingRequest(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral& peer,
                                              long type, std::optional<std::uint32_t> passkey) override;
    void pairingAgentDidCompletePairing(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral& peer) override;
    void pairingAgentDidFailToPair(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral& peer,
                                   const vorn::Error& error) override;
    void pairingAgentDidUnpairPeer(vorn::BluetoothPairingAgent&, const vorn::BluetoothPeripheral& peer) override;

    State state() const { return state_; }
    std::uint64_t connectionID() const { return connectionID_; }
    const vorn::Data& accessoryID() const { return accessoryID_; }
    const std::string& discoveryName() const { return discoveryName_; }
    unsigned long accessoryType() const { return accessoryType_; }
    int pairingMethod() const { return pairingMethod_; }
    const std::set<vorn::UUID>& accessoryCookies() const { return accessoryCookies_; }
    const std::optional<vorn::BluetoothPeripheral>& peripheral() const { return peripheral_; }
    const std::optional<vorn::BluetoothPeripheral>& oldPeripheral() const { return oldPeripheral_; }
    unsigned long connectionTryCount() const { return connectionTryCount_; }
    long pairingType() const { return pairingType_; }
    const std::optional<std::uint32_t>& passkey() const { return passkey_; }
    bool isDone() const { return done_; }

    std::string description() const;

private:
    struct Input {
        Event event;
        long centralState = 0;
        vorn::Dictionary info{};
        vorn::BluetoothPeripheral peripheral{};
        std::optional<vorn::Error> error{};
        long pairingType = 0;
        std::optional<std::uint32_t> passkey{};
        unsigned long response = 0;
        unsigned long seconds = 0;
    };

    AccessoryPairingWizard() = default;

    // One dispatch for every outside event; one handler per state.
    void dispatch(const Input& input);
    void dispatchAccessoryNotification(const char* kind, Event event, const vorn::Dictionary& info);
    void handleInitialized(const Input& input);
    void handleEstablishLECommunication(const Input& input);
    void handleExchangeInitialState(const Input& input);
    void handleTurnOnBluetooth(const Input& input);
    void handleDeterminePairStatus(const Input& input);
    void handleEraseExistingKeys(const Input& input);
    void handleExchangeOOBData(const Input& input);
    void handleEnterPairingMode(const Input& input);
    void handleDiscoverPeripheral(const Input& input);
    void handleConnectPeripheral(const Input& input);
    void handleInitiatePairing(const Input& input);
    void handleExchangePasskeyData(const Input& input);
    void handleAskUserApproval(const Input& input);
    void handleAcceptPairing(const Input& input);
    void handleSendPairingInfo(const Input& input);
    void handleStorePairingInfo(const Input& input);
    void handleFinished(const Input& input);
    void handleFailed(const Input& input);

    // What every state does alike with an event it has no use for.
    void ignore(const Input& input);
    void failOnLinkLoss(const Input& input);

    // State entries.
    void enter(State next);
    void establishLECommunication();
    void exchangeInitialState();
    void turnOnBluetooth();
    void determinePairStatus();
    void eraseExistingKeys();
    void exchangeOOBData();
    void enterPairingMode();
    void discoverPeripheral();
    void connectPeripheral();
    void initiatePairing();
    void exchangePasskeyData();
    void askUserApproval();
    void acceptPairing();
    void sendPairingInfo();
    void storePairingInfo();

    State nextState() const;
    bool presentAlert(const std::shared_ptr<BTDaemonAlert>& alert, Event answer);
    void dismissUserAlert();
    void tellDelegate(bool success);
    std::string methodName() const;

    std::weak_ptr<AccessoryPairingWizardDelegate> delegate_;
    std::shared_ptr<BTZephrelEnvironment> env_;
    State state_ = State::Initialized;
    std::uint64_t entry_ = 0;  // stamps timers: one value per wait
    bool done_ = false;
    std::shared_ptr<vorn::BluetoothCentralManager> centralManager_;
    std::shared_ptr<vorn::BluetoothPairingAgent> pairingAgent_;
    std::uint64_t connectionID_ = 0;
    vorn::Data accessoryID_;
    std::string discoveryName_;
    unsigned long accessoryType_ = 0;
    int pairingMethod_ = Passkey;
    std::set<vorn::UUID> accessoryCookies_;
    std::shared_ptr<BTDaemonAlert> userAlert_;
    std::optional<vorn::BluetoothPeripheral> oldPeripheral_;
    bool eraseOldPeripheralFirst_ = false;  // the old peripheral is the one we pair: erase it in state 5
    std::optional<vorn::BluetoothPeripheral> peripheral_;
    unsigned long connectionTryCount_ = 0;
    long pairingType_ = 0;
    std::optional<std::uint32_t> passkey_;
    std::vector<std::uint64_t> observerTokens_;
    std::vector<vorn::TimerHandle> timers_;
};
