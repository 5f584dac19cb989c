// The Bluetooth stack of a Linux machine, reached through BlueZ over D-Bus:
// the first adapter's power state, LE discovery, connecting, pairing through
// our registered agent (passkeys answered by the central's user), unpairing
// and the bonded devices. Peers are identified by a UUID made from the device
// address; tags are kept in a property list under the root.
//
//   auto stack = BlueZBluetoothStack::make("");      // the system bus
//   if (stack) central = (*stack)->makeCentralManager(delegate, {});
//
// A bus without BlueZ (or without an adapter) reports Unsupported. Agent calls
// are taken only from the owner of the name "org.bluez". Main thread only.
#pragma once

#include "Bluetooth/BluetoothPairingAgent.h"
#include "Bluetooth/BluetoothStack.h"
#include "Bluetooth/DBusConnection.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class BlueZCentralManager;
class BlueZPairingAgent;

class BlueZBluetoothStack : public BluetoothStack,
                            public BluetoothPowerManager,
                            public std::enable_shared_from_this<BlueZBluetoothStack> {
public:
    // busAddress empty: the system bus. tagsFile empty: tags live only in memory.
    static Expected<std::shared_ptr<BlueZBluetoothStack>> make(const std::string& busAddress, std::string tagsFile = {});
    ~BlueZBluetoothStack() override;

    std::shared_ptr<BluetoothCentralManager> makeCentralManager(std::weak_ptr<BluetoothCentralManagerDelegate> delegate,
                                                                BluetoothCentralOptions options) override;
    std::shared_ptr<BluetoothPowerManager> powerManager() override { return shared_from_this(); }
    bool isPowered() const override { return powered_; }
    void setPowered(bool powered) override;

    BluetoothState state() const;
    // "AA:BB:CC:DD:EE:FF" -> a stable UUID that carries the address in its last 6 bytes.
    static UUID identifierForAddress(const std::string& address);

private:
    friend class BlueZCentralManager;
    friend class BlueZPairingAgent;
    struct Device {
        std::string path;
        std::string address;
        std::string name;
        bool paired = false;
        bool connected = false;
        UUID identifier;
        BluetoothPeripheral peripheral() const { return BluetoothPeripheral(identifier, name); }
    };

    BlueZBluetoothStack() = default;
    void start();
    void loaded(sd_bus_message* reply, const sd_bus_error* error);
    void unavailable(const std::string& why);
    void takeObject(const std::string& path, const Dictionary& interfaces);
    void interfacesAdded(sd_bus_message* m);
    void interfacesRemoved(sd_bus_message* m);
    void propertiesChanged(sd_bus_message* m);
    void announceState();
    void announceDiscovery(const Device& device);
    void updateDiscovery();
    void pair(const Device& device);
    Device* device(const UUID& identifier);
    Device* device(const std::string& path);
    std::vector<std::shared_ptr<BlueZCentralManager>> liveCentrals() const;
    void saveTags() const;

    std::shared_ptr<DBusConnection> bus_;
    std::shared_ptr<BlueZPairingAgent> agent_;
    std::string owner_;        // unique name of org.bluez
    std::string adapterPath_;
    bool known_ = false;       // the first answer came
    bool powered_ = false;
    bool discovering_ = false;
    std::map<std::string, Device> devices_;
    std::vector<std::weak_ptr<BlueZCentralManager>> centrals_;
    std::map<UUID, std::set<std::string>> tags_;
    std::string tagsFile_;
};

}  // namespace vorn
