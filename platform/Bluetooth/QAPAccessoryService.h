// The QAP accessory service as its clients see it: attached accessories, their
// Bluetooth pairing information, the pairing messages sent to an accessory and
// the notifications the accessory sends back.
//
//   service->QAPAppRegisterClient(0);
//   auto token = service->addObserver(QAPAppBTPairingDidSendPairInfoKey,
//                                     [](const std::string& name, const Dictionary& info) { ... });
//   service->startNotificationDelivery();   // delivery on the main run loop
//   if (service->QAPBluetoothDeviceStartBLEUpdates(connection, 0, 1, 1) != 0) ...
//
// Calls answer 0 on success and a non-zero result otherwise. Notifications are
// delivered on the main run loop, only while delivery was started more often
// than stopped. Main thread only.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

// Launch notification of the service manager's match for this service.
inline constexpr const char* QAPAppBTPairingLaunchNotification = "com.quorvin.qap.BTPairingLaunch";

// Notification names (delivered with an info dictionary).
inline constexpr const char* QAPAppBTPairingDidDisconnectKey = "QAPAppBTPairingDidDisconnectKey";
inline constexpr const char* QAPAppBTPairingDidUpdateStateKey = "QAPAppBTPairingDidUpdateStateKey";
inline constexpr const char* QAPAppBTPairingDidSendPairInfoKey = "QAPAppBTPairingDidSendPairInfoKey";
inline constexpr const char* QAPAppBTPairingDidSendPairDataKey = "QAPAppBTPairingDidSendPairDataKey";

// Accessory list and accessory pairing info keys.
inline constexpr const char* QAPAppBTPairingIsSupported = "QAPAppBTPairingIsSupported";
inline constexpr const char* QAPAppConnectionIDKey = "QAPAppConnectionIDKey";
inline constexpr const char* QAPAppBTPairingConnectionIDKey = "QAPAppBTPairingConnectionIDKey";
inline constexpr const char* QAPAppBTPairingTypesSupportedKey = "QAPAppBTPairingTypesSupportedKey";
inline constexpr const char* QAPAppBTPairingUUIDKey = "QAPAppBTPairingUUIDKey";
inline constexpr const char* QAPAppBTPairingAccManufacturer = "QAPAppBTPairingAccManufacturer";
inline constexpr const char* QAPAppBTPairingAccModel = "QAPAppBTPairingAccModel";

// Notification info keys: every notification carries QAPAppBTPairingConnectionIDKey.
inline constexpr const char* QAPAppBTPairingModeEnabledKey = "QAPAppBTPairingModeEnabledKey";  // state update: bool
inline constexpr const char* QAPAppBTPairingStateKey = "QAPAppBTPairingStateKey";              // state update: number, 0 success
inline constexpr const char* QAPAppBTPairingModeKey = "QAPAppBTPairingModeKey";                // pair info: method number
inline constexpr const char* QAPAppBTPairingInfoKey = "QAPAppBTPairingInfoKey";                // pair info: array of data
inline constexpr const char* QAPAppBTPairingDataKey = "QAPAppBTPairingDataKey";                // pair data: data

class QAPAccessoryService {
public:
    virtual ~QAPAccessoryService() = default;

    virtual int QAPAppRegisterClient(int client) = 0;
    // Dictionaries with QAPAppBTPairingIsSupported and QAPAppConnectionIDKey.
    virtual Array QAPAppConnectedAccessories() = 0;
    // The pairing info of one accessory (keys above), nullopt when unknown.
    virtual std::optional<Dictionary> QAPBluetoothDeviceAllocAccessoryPairingInfo(std::uint64_t connectionID) = 0;

    virtual int QAPBluetoothDeviceStartBLEUpdates(std::uint64_t connectionID, int pairingMethod, int stateUpdates,
                                                  int pairingUpdates) = 0;
    virtual int QAPBluetoothDeviceStopBLEUpdates(std::uint64_t connectionID) = 0;
    virtual int QAPBluetoothDeviceStateUpdate(std::uint64_t connectionID, int bluetoothPowered, int stateMask,
                                              int pairingMode, int pairingState) = 0;
    // Pairing data (the passkey, 4 bytes little-endian on our wire) and the pairing token (16 bytes).
    virtual int QAPBluetoothDevicePairingData(std::uint64_t connectionID, const Data& data) = 0;
    virtual int QAPBluetoothDevicePairingInfoUpdate(std::uint64_t connectionID, const Data& token) = 0;

    using Observer = std::function<void(const std::string& name, const Dictionary& info)>;
    // Observes one notification name; answers a token for removeObserver.
    std::uint64_t addObserver(std::string name, Observer observer);
    void removeObserver(std::uint64_t token);
    void startNotificationDelivery() { ++deliveryCount_; }
    void stopNotificationDelivery() {
        if (deliveryCount_ > 0) --deliveryCount_;
    }
    bool isDelivering() const { return deliveryCount_ > 0; }

protected:
    // Hands a notification to the observers on the main run loop (dropped while not delivering).
    void deliver(std::string name, Dictionary info);

private:
    struct Entry {
        std::uint64_t token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> observers_;
    std::uint64_t nextToken_ = 1;
    int deliveryCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
