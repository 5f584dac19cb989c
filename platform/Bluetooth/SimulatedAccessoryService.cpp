#include "Bluetooth/SimulatedAccessoryService.h"

#include <algorithm>

namespace vorn {

namespace {

Value connectionValue(std::uint64_t id) { return Value(static_cast<std::int64_t>(id)); }

Data littleEndian(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace

int SimulatedAccessoryService::QAPAppRegisterClient(int) {
    ++registered_;
    return 0;
}

Array SimulatedAccessoryService::QAPAppConnectedAccessories() {
    Array list;
    for (const auto& a : accessories_) {
        list.push_back(Dictionary{{QAPAppBTPairingIsSupported, a.supportsBluetoothPairing},
                                  {QAPAppConnectionIDKey, connectionValue(a.connectionID)}});
    }
    return list;
}

std::optional<Dictionary> SimulatedAccessoryService::QAPBluetoothDeviceAllocAccessoryPairingInfo(std::uint64_t id) {
    auto* a = script(id);
    if (!a) return std::nullopt;
    return Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)},
                      {QAPAppBTPairingTypesSupportedKey, a->pairingTypes},
                      {QAPAppBTPairingUUIDKey, a->accessoryID},
                      {QAPAppBTPairingAccManufacturer, a->manufacturer},
                      {QAPAppBTPairingAccModel, a->model}};
}

int SimulatedAccessoryService::QAPBluetoothDeviceStartBLEUpdates(std::uint64_t id, int method, int stateUpdates,
                                                                 int pairingUpdates) {
    int result = record("StartBLEUpdates", id, {method, stateUpdates, pairingUpdates});
    auto* a = script(id);
    if (result == 0 && a && a->pairInfoMode) {
        Array tokens(a->tokens.begin(), a->tokens.end());
        deliver(QAPAppBTPairingDidSendPairInfoKey, Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)},
                                                              {QAPAppBTPairingModeKey, *a->pairInfoMode},
                                                              {QAPAppBTPairingInfoKey, tokens}});
    }
    return result;
}

int SimulatedAccessoryService::QAPBluetoothDeviceStopBLEUpdates(std::uint64_t id) {
    return record("StopBLEUpdates", id, {});
}

int SimulatedAccessoryService::QAPBluetoothDeviceStateUpdate(std::uint64_t id, int powered, int mask, int pairingMode,
                                                             int pairingState) {
    int result = record("StateUpdate", id, {powered, mask, pairingMode, pairingState});
    auto* a = script(id);
    if (result == 0 && a && pairingMode == 1 && a->pairingModeAnswer) {
        deliver(QAPAppBTPairingDidUpdateStateKey, Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)},
                                                             {QAPAppBTPairingModeEnabledKey, *a->pairingModeAnswer}});
    }
    return result;
}

int SimulatedAccessoryService::QAPBluetoothDevicePairingData(std::uint64_t id, const Data& data) {
    int result = record("PairingData", id, {}, data);
    auto* a = script(id);
    if (result == 0 && a && (a->rawPairData || a->passkey)) {
        Data reply = a->rawPairData ? *a->rawPairData : littleEndian(*a->passkey);
        deliver(QAPAppBTPairingDidSendPairDataKey,
                Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)}, {QAPAppBTPairingDataKey, reply}});
    }
    return result;
}

int SimulatedAccessoryService::QAPBluetoothDevicePairingInfoUpdate(std::uint64_t id, const Data& token) {
    int result = record("PairingInfoUpdate", id, {}, token);
    auto* a = script(id);
    if (result == 0 && a) {
        // The accessory keeps only the newest token of this host.
        a->tokens = {token};
        if (a->pairingStateAnswer) {
            deliver(QAPAppBTPairingDidUpdateStateKey, Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)},
                                                                 {QAPAppBTPairingStateKey, *a->pairingStateAnswer}});
        }
    }
    return result;
}

void SimulatedAccessoryService::attach(SimulatedAccessoryScript script) { accessories_.push_back(std::move(script)); }

SimulatedAccessoryScript* SimulatedAccessoryService::script(std::uint64_t id) {
    auto it = std::find_if(accessories_.begin(), accessories_.end(), [id](const auto& a) { return a.connectionID == id; });
    return it == accessories_.end() ? nullptr : &*it;
}

void SimulatedAccessoryService::detach(std::uint64_t id) {
    std::erase_if(accessories_, [id](const auto& a) { return a.connectionID == id; });
    deliver(QAPAppBTPairingDidDisconnectKey, Dictionary{{QAPAppBTPairingConnectionIDKey, connectionValue(id)}});
}

std::vector<std::string> SimulatedAccessoryService::callNames(std::uint64_t id) const {
    std::vector<std::string> names;
    for (const auto& c : calls_) {
        if (c.connectionID == id) names.push_back(c.name);
    }
    return names;
}

std::vector<Data> SimulatedAccessoryService::tokens(std::uint64_t id) const {
    for (const auto& a : accessories_) {
        if (a.connectionID == id) return a.tokens;
    }
    return {};
}

int SimulatedAccessoryService::record(const std::string& name, std::uint64_t id, std::vector<int> arguments, Data data) {
    calls_.push_back({name, id, std::move(arguments), std::move(data)});
    const auto* a = const_cast<SimulatedAccessoryService*>(this)->script(id);
    if (!a) return 2;  // no such accessory
    auto it = a->results.find(name);
    return it == a->results.end() ? 0 : it->second;
}

}  // namespace vorn
