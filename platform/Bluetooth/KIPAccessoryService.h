// The accessory service reached over KIP: the connected accessories and their
// pairing info come from the service at check-in (and whenever they change),
// the pairing calls go to it as messages, and its notifications come back on
// the main run loop. Messages are taken only from a service whose executable
// holds the entitlement "com.quorvin.qap.accessory-service"; any other peer
// is refused and the connection closed. When the service goes away the
// connection is closed for good rather than reconnected to a new owner of
// the name.
//
//   auto service = KIPAccessoryService::make();
//   service->checkIn([](std::optional<Error> error) { ... then use the service ... });
//
// Calls answer 0 once they are sent to a trusted service and 1 otherwise; the
// service's own result comes back later and a failure is logged (the pairing
// then runs into its timeout). Main thread only.
#pragma once

#include "Bluetooth/QAPAccessoryService.h"
#include "Foundation/Error.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class TrustedServiceConnection;

inline constexpr const char* kQAPAccessoryServiceName = "com.quorvin.qap.accessoryd";
inline constexpr const char* kQAPAccessoryServiceEntitlement = "com.quorvin.qap.accessory-service";

class KIPAccessoryService : public QAPAccessoryService, public std::enable_shared_from_this<KIPAccessoryService> {
public:
    static std::shared_ptr<KIPAccessoryService> make(std::string serviceName = kQAPAccessoryServiceName);
    ~KIPAccessoryService() override;

    // Connects, checks the service's identity and takes its accessory list.
    void checkIn(std::function<void(std::optional<Error>)> done);
    bool isTrusted() const;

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

private:
    explicit KIPAccessoryService(std::string serviceName) : serviceName_(std::move(serviceName)) {}
    int request(const std::string& operation, Dictionary arguments);
    void takeAccessories(const Dictionary& snapshot);

    std::string serviceName_;
    std::shared_ptr<TrustedServiceConnection> link_;
    Array accessories_;
    std::map<std::uint64_t, Dictionary> infos_;
};

}  // namespace vorn
