// An accessory service in memory with scripted accessories: each answers the
// pairing messages the way its script says, and tests can send any
// notification by hand.
//
//   auto service = std::make_shared<SimulatedAccessoryService>();
//   service->attach({.connectionID = 0x11, .accessoryID = {1, 2, 3, 0xAB, 0xCD}});
//   ... loop.runUntilIdle();
//   service->tokens(0x11);   // the pairing tokens the accessory now holds
//
// Answers are notifications posted to the main run loop. Main thread only.
#pragma once

#include "Bluetooth/QAPAccessoryService.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct SimulatedAccessoryScript {
    std::uint64_t connectionID = 0;
    Data accessoryID;
    Data pairingTypes{0};                  // one supported type per byte
    std::string manufacturer = "Accessory Maker";
    std::string model = "A1";
    bool supportsBluetoothPairing = true;
    // Answers of the accessory; nullopt sends nothing.
    std::optional<int> pairInfoMode = 0;   // pairing method in the pair info
    std::vector<Data> tokens;              // pairing tokens it holds
    std::optional<bool> pairingModeAnswer = true;
    // Pair data: the accessory's passkey (0 when it has none); raw bytes override it.
    std::optional<std::uint32_t> passkey = 0;
    std::optional<Data> rawPairData;
    std::optional<int> pairingStateAnswer = 0;  // 0 success
    std::map<std::string, int> results;    // call name ("StartBLEUpdates", ...) -> result; others 0
};

class SimulatedAccessoryService : public QAPAccessoryService {
public:
    int QAPAppRegisterClient(int client) override;
    Array QAPAppConnectedAccessories() override;
    std::optional<Dictionary> QAPBluetoothDeviceAllocAccessoryPairingInfo(std::uint64_t connectionID) override;
    int QAPBluetoothDeviceStartBLEUpdates(std::uint64_t connectionID, int pairingMethod, int stateUpdates,
                                          int pairingUpdates) override;
    int QAPBluetoothDeviceStopBLEUpdates(std::uint64_t connectionID) override;
    int QAPBluetoothDeviceStateUpdate(std::uint64_t connectionID, int bluetoothPowered, int stateMask, int pairingMode,
                                      int pairingState) override;
    int QAPBluetoothDevicePairingData(std::uint64_t connectionID, const Data& data) override;
    int QAPBluetoothDevicePairingInfoUpdate(std::uint64_t connectionID, const Data& token) override;

    // Script.
    void attach(SimulatedAccessoryScript script);
    SimulatedAccessoryScript* script(std::uint64_t connectionID);
    void detach(std::uint64_t connectionID);  // posts the disconnect notification
    void post(std::string name, Dictionary info) { deliver(std::move(name), std::move(info)); }

    // Observations.
    struct Call {
        std::string name;
        std::uint64_t connectionID;
        std::vector<int> arguments;
        Data data;
    };
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<std::string> callNames(std::uint64_t connectionID) const;
    std::vector<Data> tokens(std::uint64_t connectionID) const;
    int registeredClients() const { return registered_; }

private:
    int record(const std::string& name, std::uint64_t connectionID, std::vector<int> arguments, Data data = {});

    std::vector<SimulatedAccessoryScript> accessories_;
    std::vector<Call> calls_;
    int registered_ = 0;
};

}  // namespace vorn
