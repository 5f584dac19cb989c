// The daemon's one long-lived object: it waits for the Bluetooth LE stack,
// collects the accessories that the accessory service reports as able to pair
// over Bluetooth, queues them first in, first out, runs one wizard at a time,
// drops accessories that go away and lets the daemon end when nothing is left.
//
//   auto manager = AccessoryPairingManager::make(environment);   // holds a keep-alive transaction
//   ... the stack powers on: every connected accessory is paired in turn,
//   ... then the transaction is released and a clean exit requested.
//
// Main thread only.
#pragma once

#include "AccessoryPairingWizard.h"
#include "AccessoryPairingWizardDelegate.h"
#include "BTZephrelEnvironment.h"

#include "Bluetooth/BluetoothCentralManager.h"

#include <deque>
#include <memory>

inline constexpr const char* kBTZephrelBundleIdentifier = "com.quorvin.BTZephrel";

class AccessoryPairingManager : public std::enable_shared_from_this<AccessoryPairingManager>,
                                public vorn::BluetoothCentralManagerDelegate,
                                public AccessoryPairingWizardDelegate {
public:
    static std::shared_ptr<AccessoryPairingManager> make(std::shared_ptr<BTZephrelEnvironment> environment);
    ~AccessoryPairingManager() override;

    void takePersistenceAssertion();
    void releasePersistenceAssertion();
    void processAccessoryQueue();
    void enqueueDevice(const vorn::Dictionary& accessoryInfo);
    void dequeueDevice(const vorn::Dictionary& notificationInfo);
    void processConnectedAccessories();
    void handleAccessoryDidDisconnectNotification(const vorn::Dictionary& info);

    // BluetoothCentralManagerDelegate
    void centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) override;
    // AccessoryPairingWizardDelegate
    void accessoryPairingWizardDidFinish(const std::shared_ptr<AccessoryPairingWizard>& wizard, bool success) override;

    const std::shared_ptr<AccessoryPairingWizard>& currentAccessory() const { return currentAccessory_; }
    const std::deque<std::shared_ptr<AccessoryPairingWizard>>& accessoryQueue() const { return accessoryQueue_; }
    bool holdsPersistenceAssertion() const { return persistenceAssertion_ != nullptr; }
    long previousCentralManagerState() const { return previousCentralManagerState_; }

private:
    AccessoryPairingManager() = default;
    bool isKnown(std::uint64_t connectionID) const;

    std::shared_ptr<BTZephrelEnvironment> env_;
    std::shared_ptr<vorn::BluetoothCentralManager> centralManager_;
    long previousCentralManagerState_ = 0;
    std::shared_ptr<AccessoryPairingWizard> currentAccessory_;
    std::deque<std::shared_ptr<AccessoryPairingWizard>> accessoryQueue_;
    std::shared_ptr<void> persistenceAssertion_;
    bool registeredForDisconnects_ = false;
    std::uint64_t disconnectObserver_ = 0;
};
