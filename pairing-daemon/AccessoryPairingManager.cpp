#include "AccessoryPairingManager.h"

#include "Bluetooth/QAPAccessoryService.h"
#include "Log/Log.h"

#include <algorithm>
#include <string>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

std::uint64_t connectionIDIn(const vorn::Dictionary& info, const char* key) {
    return static_cast<std::uint64_t>(info.integer(key));
}

unsigned long long hex(std::uint64_t v) { return static_cast<unsigned long long>(v); }

}  // namespace

std::shared_ptr<AccessoryPairingManager> AccessoryPairingManager::make(std::shared_ptr<BTZephrelEnvironment> environment) {
    std::shared_ptr<AccessoryPairingManager> manager(new AccessoryPairingManager());
    manager->env_ = std::move(environment);
    std::weak_ptr<vorn::BluetoothCentralManagerDelegate> delegate =
        std::static_pointer_cast<vorn::BluetoothCentralManagerDelegate>(manager);
    manager->centralManager_ = manager->env_->bluetooth->makeCentralManager(delegate, {.restrictedStateOperation = true});
    manager->previousCentralManagerState_ = vorn::number(manager->centralManager_->state());
    manager->takePersistenceAssertion();
    // The power manager must exist before a wizard asks it to power on.
    manager->env_->bluetooth->powerManager();
    return manager;
}

AccessoryPairingManager::~AccessoryPairingManager() {
    if (registeredForDisconnects_ && env_->accessories) {
        env_->accessories->removeObserver(disconnectObserver_);
        env_->accessories->stopNotificationDelivery();
    }
}

void AccessoryPairingManager::takePersistenceAssertion() {
    if (persistenceAssertion_) return;
    std::string name = std::string(kBTZephrelBundleIdentifier) + "-AccessoryPairingManager";
    log().debug("Creating persistence assertion \"%{public}@\"", name);
    persistenceAssertion_ = env_->beginTransaction(name);
}

void AccessoryPairingManager::releasePersistenceAssertion() {
    log().debug("Releasing persistence assertion");
    persistenceAssertion_.reset();
    env_->requestCleanExit();
}

void AccessoryPairingManager::centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) {
    const long s = vorn::number(central.state());
    switch (static_cast<vorn::BluetoothState>(s)) {
    case vorn::BluetoothState::PoweredOff:
    case vorn::BluetoothState::PoweredOn:
    case vorn::BluetoothState::RestrictedPoweredOn:
        if (previousCentralManagerState_ <= vorn::number(vorn::BluetoothState::Unauthorized)) {
            log().info("Ready to process connected accessories");
            previousCentralManagerState_ = s;
            processConnectedAccessories();
            return;
        }
        break;
    case vorn::BluetoothState::Resetting:
        log().error("Detected Skylace reset");
        if (auto current = currentAccessory_) {
            log().error("Failing pairing for current accessory \"%{public}@\"", current);
            current->failPairing();
        }
        break;
    case vorn::BluetoothState::Unsupported:
    case vorn::BluetoothState::Unauthorized:
        log().error("Skylace is not %{public}s - exiting", s == vorn::number(vorn::BluetoothState::Unsupported) ? "supported" : "authorized");
        previousCentralManagerState_ = s;
        env_->exitProcess(0);
        return;
    case vorn::BluetoothState::Unknown:
        break;
    }
    previousCentralManagerState_ = s;
}

void AccessoryPairingManager::processConnectedAccessories() {
    auto& service = env_->accessories;
    if (!registeredForDisconnects_) {
        registeredForDisconnects_ = true;
        log().info("Registering for accessory disconnection notifications");
        service->QAPAppRegisterClient(0);
        std::weak_ptr<AccessoryPairingManager> weak = weak_from_this();
        disconnectObserver_ = service->addObserver(vorn::QAPAppBTPairingDidDisconnectKey,
                                                   [weak](const std::string&, const vorn::Dictionary& info) {
                                                       if (auto self = weak.lock()) self->handleAccessoryDidDisconnectNotification(info);
                                                   });
        service->startNotificationDelivery();
    }
    for (const vorn::Value& item : service->QAPAppConnectedAccessories()) {
        const vorn::Dictionary* accessory = item.asDictionary();
        if (!accessory || !accessory->boolValue(vorn::QAPAppBTPairingIsSupported)) continue;
        std::uint64_t id = connectionIDIn(*accessory, vorn::QAPAppConnectionIDKey);
        if (id == 0) continue;
        auto info = service->QAPBluetoothDeviceAllocAccessoryPairingInfo(id);
        if (!info) {
            log().error("Failed to get pairing info for connected accessory 0x%llx", hex(id));
            continue;
        }
        log().info("Discovered connected accessory with info %{public}@", vorn::Value(*info));
        enqueueDevice(*info);
    }
    processAccessoryQueue();
}

bool AccessoryPairingManager::isKnown(std::uint64_t id) const {
    if (currentAccessory_ && currentAccessory_->connectionID() == id) return true;
    return std::any_of(accessoryQueue_.begin(), accessoryQueue_.end(), [id](const auto& w) { return w->connectionID() == id; });
}

void AccessoryPairingManager::enqueueDevice(const vorn::Dictionary& accessoryInfo) {
    std::uint64_t id = connectionIDIn(accessoryInfo, vorn::QAPAppBTPairingConnectionIDKey);
    vorn::Data types = accessoryInfo.data(vorn::QAPAppBTPairingTypesSupportedKey).value_or(vorn::Data{});
    std::optional<int> method;
    for (std::uint8_t type : types) {
        switch (type) {
        case 0:
            method = AccessoryPairingWizard::Passkey;
            log().info("Connected accessory 0x%llx supports %{public}@ pairing", hex(id), "passkey");
            break;
        case 1:
            log().info("Connected accessory 0x%llx supports %{public}@ pairing", hex(id), "out-of-band");
            break;
        default:
            log().info("Connected accessory 0x%llx supports unknown pairing type %x", hex(id), static_cast<unsigned>(type));
            break;
        }
    }
    if (!method) {
        log().info("Ignoring connected accessory 0x%llx as it doesn't implement any supported pairing methods", hex(id));
        return;
    }
    // A second report of the same accessory (after a stack reset) must not pair it twice.
    if (isKnown(id)) {
        log().info("Ignoring connected accessory 0x%llx as it is already queued for pairing", hex(id));
        return;
    }
    auto wizard = AccessoryPairingWizard::make(accessoryInfo, *method,
                                               std::static_pointer_cast<AccessoryPairingWizardDelegate>(shared_from_this()), env_);
    log().info("Queueing newly connected accessory 0x%llx for pairing", hex(id));
    accessoryQueue_.push_back(std::move(wizard));
}

void AccessoryPairingManager::processAccessoryQueue() {
    if (vorn::number(centralManager_->state()) <= vorn::number(vorn::BluetoothState::Unauthorized)) {
        log().error("Cannot process accessories as Skylace isn't available");
        return;
    }
    if (accessoryQueue_.empty() && !currentAccessory_) {
        log().info("No accessories left to process");
        releasePersistenceAssertion();
        return;
    }
    if (currentAccessory_) {
        log().info("Already processing accessory \"%{public}@\"", currentAccessory_);
        return;
    }
    currentAccessory_ = accessoryQueue_.front();
    accessoryQueue_.pop_front();
    log().info("Processing accessory \"%{public}@\"", currentAccessory_);
    auto current = currentAccessory_;
    current->startPairing();
}

void AccessoryPairingManager::handleAccessoryDidDisconnectNotification(const vorn::Dictionary& info) {
    log().info("Received accessory disconnection notification with info %{public}@", vorn::Value(info));
    dequeueDevice(info);
}

void AccessoryPairingManager::dequeueDevice(const vorn::Dictionary& notificationInfo) {
    std::uint64_t id = connectionIDIn(notificationInfo, vorn::QAPAppBTPairingConnectionIDKey);
    if (currentAccessory_ && currentAccessory_->connectionID() == id) {
        log().info("Dequeing accessory 0x%llx in the middle of pairing", hex(id));
        auto current = currentAccessory_;
        current->failPairing();
        return;
    }
    auto it = std::find_if(accessoryQueue_.begin(), accessoryQueue_.end(), [id](const auto& w) { return w->connectionID() == id; });
    if (it != accessoryQueue_.end()) {
        log().info("Dequeueing disconnected accessory 0x%llx", hex(id));
        accessoryQueue_.erase(it);
        return;
    }
    log().info("Received accessory disconnection event for unqueued accessory 0x%llx", hex(id));
}

void AccessoryPairingManager::accessoryPairingWizardDidFinish(const std::shared_ptr<AccessoryPairingWizard>& wizard,
                                                              bool success) {
    if (wizard != currentAccessory_) {
        log().error("Received wizard finished event from device (%{public}@) other than current wizard (%{public}@)", wizard,
                    currentAccessory_);
        return;
    }
    if (success) {
        log().info("Successfully completed pairing accessory \"%{public}@\"", wizard);
    } else {
        log().info("Failed to pair accessory \"%{public}@\"", wizard);
    }
    currentAccessory_.reset();
    processAccessoryQueue();
}
