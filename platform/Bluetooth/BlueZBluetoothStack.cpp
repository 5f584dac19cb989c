#include "Bluetooth/BlueZBluetoothStack.h"

#include "Foundation/FileUtilities.h"
#include "Log/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.bluetooth", "BlueZ");
    return logger;
}

constexpr const char* kBlueZ = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kAgentManager = "org.bluez.AgentManager1";
constexpr const char* kAgentInterface = "org.bluez.Agent1";
constexpr const char* kAgentPath = "/com/quorvin/bluetooth/agent";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kRejected = "org.bluez.Error.Rejected";

Error errorFrom(const sd_bus_error* e) {
    return Error(kBluetoothErrorDomain, 1,
                 {{kLocalizedDescriptionKey, e && e->message ? e->message : "D-Bus call failed"},
                  {"DBusErrorName", e && e->name ? e->name : ""}});
}

template <class T, class F>
void postTo(const std::weak_ptr<T>& target, F body) {
    RunLoop::main().post([target, body = std::move(body)]() mutable {
        if (auto strong = target.lock()) body(*strong);
    });
}

}  // namespace

// ---------------------------------------------------------------------------

class BlueZCentralManager : public BluetoothCentralManager, public std::enable_shared_from_this<BlueZCentralManager> {
public:
    BlueZCentralManager(std::weak_ptr<BlueZBluetoothStack> stack, std::weak_ptr<BluetoothCentralManagerDelegate> delegate)
        : stack_(std::move(stack)), delegate_(std::move(delegate)) {}

    BluetoothState state() const override { return reported_; }
    void scanForPeripherals(const Dictionary&) override {
        scanning_ = true;
        if (auto s = stack_.lock()) s->updateDiscovery();
    }
    void stopScan() override {
        scanning_ = false;
        if (auto s = stack_.lock()) s->updateDiscovery();
    }
    bool isScanning() const override { return scanning_; }

    void connectPeripheral(const BluetoothPeripheral& peripheral, const Dictionary&) override {
        auto stack = stack_.lock();
        auto* d = stack ? stack->device(peripheral.identifier()) : nullptr;
        if (!d) {
            tell([peripheral](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& del) {
                del.centralManagerDidFailToConnectPeripheral(c, peripheral, Error(kBluetoothErrorDomain, 2, {{kLocalizedDescriptionKey, "Unknown peripheral"}}));
            });
            return;
        }
        std::string path = d->path;
        std::weak_ptr<BlueZCentralManager> weak = weak_from_this();
        stack->bus_->call(kBlueZ, path, kDevice, "Connect", nullptr,
                          [weak, peripheral, path](sd_bus_message*, const sd_bus_error* error) {
                              auto self = weak.lock();
                              if (!self) return;
                              auto stack = self->stack_.lock();
                              if (error) {
                                  Error e = errorFrom(error);
                                  if (auto del = self->delegate_.lock()) del->centralManagerDidFailToConnectPeripheral(*self, peripheral, e);
                                  return;
                              }
                              self->connected_.insert(peripheral.identifier());
                              if (auto del = self->delegate_.lock()) del->centralManagerDidConnectPeripheral(*self, peripheral);
                              // A link to an unbonded peer pairs next; the agent asks for the passkey.
                              if (stack) {
                                  if (auto* d = stack->device(path); d && !d->paired) stack->pair(*d);
                              }
                          });
    }

    void cancelPeripheralConnection(const BluetoothPeripheral& peripheral, bool) override {
        if (!connected_.erase(peripheral.identifier())) return;
        if (auto stack = stack_.lock()) {
            if (auto* d = stack->device(peripheral.identifier())) {
                stack->bus_->call(kBlueZ, d->path, kDevice, "Disconnect", nullptr, nullptr);
            }
        }
        tell([peripheral](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
            d.centralManagerDidDisconnectPeripheral(c, peripheral, std::nullopt);
        });
    }

    void tagPeer(const UUID& peer, const std::string& tag) override {
        if (auto s = stack_.lock()) {
            s->tags_[peer].insert(tag);
            s->saveTags();
        }
    }
    bool peerHasTag(const UUID& peer, const std::string& tag) const override {
        auto s = stack_.lock();
        if (!s) return false;
        auto it = s->tags_.find(peer);
        return it != s->tags_.end() && it->second.contains(tag);
    }
    std::shared_ptr<BluetoothPairingAgent> sharedPairingAgent() override;

    template <class F>
    void tell(F body) {
        postTo(weak_from_this(), [body = std::move(body)](BlueZCentralManager& central) mutable {
            if (auto d = central.delegate_.lock()) body(central, *d);
        });
    }
    void tellState() {
        postTo(weak_from_this(), [](BlueZCentralManager& central) {
            auto stack = central.stack_.lock();
            central.reported_ = stack ? stack->state() : BluetoothState::Unsupported;
            if (auto d = central.delegate_.lock()) d->centralManagerDidUpdateState(central);
        });
    }

    bool scanning_ = false;
    std::set<UUID> connected_;
    BluetoothState reported_ = BluetoothState::Unknown;
    std::weak_ptr<BlueZBluetoothStack> stack_;
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate_;
};

// ---------------------------------------------------------------------------

class BlueZPairingAgent : public BluetoothPairingAgent, public std::enable_shared_from_this<BlueZPairingAgent> {
public:
    explicit BlueZPairingAgent(std::weak_ptr<BlueZBluetoothStack> stack) : stack_(std::move(stack)) {}
    ~BlueZPairingAgent() override {
        for (auto& [path, p] : pending_) {
            if (p.message) sd_bus_message_unref(p.message);
        }
    }

    void setDelegate(std::weak_ptr<BluetoothPairingAgentDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::vector<BluetoothPeripheral> retrievePairedPeers() const override {
        std::vector<BluetoothPeripheral> peers;
        if (auto s = stack_.lock()) {
            for (const auto& [path, d] : s->devices_) {
                if (d.paired) peers.push_back(d.peripheral());
            }
        }
        return peers;
    }
    void unpairPeer(const BluetoothPeripheral& peer) override {
        auto s = stack_.lock();
        auto* d = s ? s->device(peer.identifier()) : nullptr;
        if (!d || s->adapterPath_.empty()) return;
        std::string path = d->path;
        BluetoothPeripheral p = d->peripheral();
        std::weak_ptr<BlueZPairingAgent> weak = weak_from_this();
        s->bus_->call(kBlueZ, s->adapterPath_, kAdapter, "RemoveDevice",
                      [path](sd_bus_message* m) { return sd_bus_message_append(m, "o", path.c_str()); },
                      [weak, path, p](sd_bus_message*, const sd_bus_error* error) {
                          auto self = weak.lock();
                          if (!self) return;
                          if (error) {
                              log().error("Cannot remove %{public}s: %{public}@", path, errorFrom(error));
                              return;
                          }
                          if (auto stack = self->stack_.lock()) {
                              stack->devices_.erase(path);
                              stack->tags_.erase(p.identifier());
                              stack->saveTags();
                          }
                          if (auto d = self->delegate_.lock()) d->pairingAgentDidUnpairPeer(*self, p);
                      });
    }

    void respondToPairingRequest(const BluetoothPeripheral& peer, long, bool accept, const Dictionary& data) override {
        auto s = stack_.lock();
        auto* d = s ? s->device(peer.identifier()) : nullptr;
        if (!d) return;
        auto it = pending_.find(d->path);
        if (it == pending_.end()) return;
        Pending& p = it->second;
        if (p.message) {
            sd_bus_message* m = p.message;
            p.message = nullptr;
            if (!accept) {
                sd_bus_reply_method_errorf(m, kRejected, "Pairing refused");
            } else if (p.type == static_cast<long>(BluetoothPairingType::PasskeyEntry)) {
                sd_bus_reply_method_return(m, "u", static_cast<std::uint32_t>(data.integer(kBluetoothPairingPasskeyKey)));
            } else {
                sd_bus_reply_method_return(m, "");
            }
            sd_bus_message_unref(m);
            s->bus_->schedulePump();
        } else if (!accept) {
            s->bus_->call(kBlueZ, d->path, kDevice, "CancelPairing", nullptr, nullptr);
        }
        p.accepted = accept;
        if (accept && p.outcome) finish(d->path);
    }

    // The end of a Pair() call; held back until the request it answers was accepted.
    void paired(const std::string& path, std::optional<Error> error) {
        auto& p = pending_[path];
        const bool failed = error.has_value();
        p.outcome.emplace(std::move(error));
        if (failed || p.accepted || !p.requested) finish(path);
    }

    void finish(const std::string& path) {
        auto it = pending_.find(path);
        if (it == pending_.end() || !it->second.outcome) return;
        std::optional<Error> error = *it->second.outcome;
        if (it->second.message) sd_bus_message_unref(it->second.message);
        pending_.erase(it);
        auto s = stack_.lock();
        auto* d = s ? s->device(path) : nullptr;
        if (!d) return;
        BluetoothPeripheral peer = d->peripheral();
        if (!error) d->paired = true;
        tell([peer, error](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& del) {
            if (error) {
                del.pairingAgentDidFailToPair(a, peer, *error);
            } else {
                del.pairingAgentDidCompletePairing(a, peer);
            }
        });
    }

    // Agent1 calls from BlueZ.
    int request(sd_bus_message* m, long type, bool deferred) {
        auto s = stack_.lock();
        const char* sender = sd_bus_message_get_sender(m);
        if (!s || !sender || s->owner_.empty() || s->owner_ != sender) {
            return sd_bus_reply_method_errorf(m, kRejected, "Not from the Bluetooth daemon");
        }
        const char* path = nullptr;
        std::uint32_t passkey = 0;
        int r = sd_bus_message_read(m, "o", &path);
        if (r >= 0 && type != static_cast<long>(BluetoothPairingType::PasskeyEntry)) r = sd_bus_message_read(m, "u", &passkey);
        auto* d = r >= 0 && path ? s->device(std::string(path)) : nullptr;
        if (!d) return sd_bus_reply_method_errorf(m, kRejected, "Unknown device");
        Pending& p = pending_[d->path];
        if (p.requested && !deferred) return sd_bus_reply_method_return(m, "");  // a display repeated per digit
        p.requested = true;
        p.type = type;
        if (deferred) {
            if (p.message) sd_bus_message_unref(p.message);
            p.message = sd_bus_message_ref(m);
        }
        BluetoothPeripheral peer = d->peripheral();
        std::optional<std::uint32_t> shown;
        if (type != static_cast<long>(BluetoothPairingType::PasskeyEntry)) shown = passkey;
        tell([peer, type, shown](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& del) {
            del.pairingAgentDidReceivePairingRequest(a, peer, type, shown);
        });
        return deferred ? 1 : sd_bus_reply_method_return(m, "");
    }
    int refuse(sd_bus_message* m) { return sd_bus_reply_method_errorf(m, kRejected, "Not supported"); }
    int cancel(sd_bus_message* m) {
        for (auto& [path, p] : pending_) {
            if (p.message) {
                sd_bus_message_unref(p.message);
                p.message = nullptr;
            }
        }
        return sd_bus_reply_method_return(m, "");
    }

    template <class F>
    void tell(F body) {
        postTo(weak_from_this(), [body = std::move(body)](BlueZPairingAgent& agent) mutable {
            if (auto d = agent.delegate_.lock()) body(agent, *d);
        });
    }

private:
    struct Pending {
        sd_bus_message* message = nullptr;  // a request waiting for our answer
        long type = 0;
        bool requested = false;
        bool accepted = false;
        std::optional<std::optional<Error>> outcome;  // Pair() ended (with an error or not)
    };
    std::weak_ptr<BlueZBluetoothStack> stack_;
    std::weak_ptr<BluetoothPairingAgentDelegate> delegate_;
    std::map<std::string, Pending> pending_;
};

std::shared_ptr<BluetoothPairingAgent> BlueZCentralManager::sharedPairingAgent() {
    auto s = stack_.lock();
    return s ? s->agent_ : nullptr;
}

namespace {

BlueZPairingAgent* agentOf(void* userdata) { return static_cast<BlueZPairingAgent*>(userdata); }

int onRelease(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
int onRefuse(sd_bus_message* m, void* u, sd_bus_error*) { return agentOf(u)->refuse(m); }
int onRequestPasskey(sd_bus_message* m, void* u, sd_bus_error*) {
    return agentOf(u)->request(m, static_cast<long>(BluetoothPairingType::PasskeyEntry), true);
}
int onDisplayPasskey(sd_bus_message* m, void* u, sd_bus_error*) {
    return agentOf(u)->request(m, static_cast<long>(BluetoothPairingType::PasskeyDisplay), false);
}
int onRequestConfirmation(sd_bus_message* m, void* u, sd_bus_error*) {
    return agentOf(u)->request(m, static_cast<long>(BluetoothPairingType::NumericComparison), true);
}
int onCancel(sd_bus_message* m, void* u, sd_bus_error*) { return agentOf(u)->cancel(m); }

const sd_bus_vtable kAgentVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Release", "", "", onRelease, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RequestPinCode", "o", "s", onRefuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DisplayPinCode", "os", "", onRefuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RequestPasskey", "o", "u", onRequestPasskey, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DisplayPasskey", "ouq", "", onDisplayPasskey, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RequestConfirmation", "ou", "", onRequestConfirmation, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RequestAuthorization", "o", "", onRefuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AuthorizeService", "os", "", onRefuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Cancel", "", "", onCancel, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

// ---------------------------------------------------------------------------

Expected<std::shared_ptr<BlueZBluetoothStack>> BlueZBluetoothStack::make(const std::string& busAddress, std::string tagsFile) {
    auto bus = DBusConnection::open(busAddress);
    if (!bus) return makeUnexpected(bus.error());
    std::shared_ptr<BlueZBluetoothStack> stack(new BlueZBluetoothStack());
    stack->bus_ = *bus;
    stack->tagsFile_ = std::move(tagsFile);
    stack->agent_ = std::make_shared<BlueZPairingAgent>(stack);
    if (!stack->tagsFile_.empty()) {
        if (auto stored = readPropertyListFile(stack->tagsFile_); stored && stored->asDictionary()) {
            for (const auto& [key, value] : *stored->asDictionary()) {
                auto id = UUID::fromString(key);
                if (!id || !value.asArray()) continue;
                for (const auto& tag : *value.asArray()) {
                    if (tag.asString()) stack->tags_[*id].insert(*tag.asString());
                }
            }
        }
    }
    stack->start();
    return stack;
}

BlueZBluetoothStack::~BlueZBluetoothStack() = default;

UUID BlueZBluetoothStack::identifierForAddress(const std::string& address) {
    std::array<std::uint8_t, 16> bytes{0xB1, 0x0E, 0x2A, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00};
    unsigned parts[6] = {};
    if (std::sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
                    &parts[5]) == 6) {
        for (int i = 0; i < 6; ++i) bytes[10 + i] = static_cast<std::uint8_t>(parts[i]);
    }
    return UUID(bytes);
}

BluetoothState BlueZBluetoothStack::state() const {
    if (!known_) return BluetoothState::Unknown;
    if (adapterPath_.empty()) return BluetoothState::Unsupported;
    return powered_ ? BluetoothState::PoweredOn : BluetoothState::PoweredOff;
}

void BlueZBluetoothStack::start() {
    std::weak_ptr<BlueZBluetoothStack> weak = weak_from_this();
    bus_->matchSignal(kBlueZ, kObjectManager, "InterfacesAdded", [weak](sd_bus_message* m) {
        if (auto s = weak.lock()) s->interfacesAdded(m);
    });
    bus_->matchSignal(kBlueZ, kObjectManager, "InterfacesRemoved", [weak](sd_bus_message* m) {
        if (auto s = weak.lock()) s->interfacesRemoved(m);
    });
    bus_->matchSignal(kBlueZ, kProperties, "PropertiesChanged", [weak](sd_bus_message* m) {
        if (auto s = weak.lock()) s->propertiesChanged(m);
    });
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_object_vtable(bus_->bus(), &slot, kAgentPath, kAgentInterface, kAgentVTable, agent_.get()) >= 0) {
        bus_->keep(slot);
    }
    bus_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
               [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kBlueZ); },
               [weak](sd_bus_message* reply, const sd_bus_error* error) {
                   auto s = weak.lock();
                   if (!s) return;
                   const char* owner = nullptr;
                   if (error || sd_bus_message_read(reply, "s", &owner) < 0 || !owner) {
                       s->unavailable(error && error->message ? error->message : "no owner");
                       return;
                   }
                   s->owner_ = owner;
                   s->bus_->call(kBlueZ, "/", kObjectManager, "GetManagedObjects", nullptr,
                                 [weak](sd_bus_message* r, const sd_bus_error* e) {
                                     if (auto self = weak.lock()) self->loaded(r, e);
                                 });
                   s->bus_->call(kBlueZ, "/org/bluez", kAgentManager, "RegisterAgent",
                                 [](sd_bus_message* m) { return sd_bus_message_append(m, "os", kAgentPath, "KeyboardDisplay"); },
                                 [weak](sd_bus_message*, const sd_bus_error* e) {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     if (e) {
                                         log().error("Cannot register the pairing agent: %{public}@", errorFrom(e));
                                         return;
                                     }
                                     self->bus_->call(kBlueZ, "/org/bluez", kAgentManager, "RequestDefaultAgent",
                                                      [](sd_bus_message* m) { return sd_bus_message_append(m, "o", kAgentPath); },
                                                      nullptr);
                                 });
               });
}

void BlueZBluetoothStack::unavailable(const std::string& why) {
    log().info("BlueZ is not available: %{public}s", why);
    known_ = true;
    adapterPath_.clear();
    announceState();
}

void BlueZBluetoothStack::loaded(sd_bus_message* reply, const sd_bus_error* error) {
    if (error) {
        unavailable(error->message ? error->message : "GetManagedObjects failed");
        return;
    }
    int r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "{oa{sa{sv}}}");
    while (r > 0 && (r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_DICT_ENTRY, "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        if (sd_bus_message_read(reply, "o", &path) < 0) break;
        auto interfaces = readDBusProperties(reply);
        if (!interfaces) break;
        takeObject(path, *interfaces);
        sd_bus_message_exit_container(reply);
    }
    known_ = true;
    announceState();
}

void BlueZBluetoothStack::takeObject(const std::string& path, const Dictionary& interfaces) {
    if (const Dictionary* adapter = interfaces.dictionary(kAdapter)) {
        if (adapterPath_.empty()) {
            adapterPath_ = path;
            powered_ = adapter->boolValue("Powered");
        }
    }
    if (const Dictionary* props = interfaces.dictionary(kDevice)) {
        Device& d = devices_[path];
        d.path = path;
        d.address = props->string("Address").value_or(d.address);
        d.name = props->string("Name").value_or(props->string("Alias").value_or(d.name));
        d.paired = props->boolean("Paired").value_or(d.paired);
        d.connected = props->boolean("Connected").value_or(d.connected);
        d.identifier = identifierForAddress(d.address);
    }
}

void BlueZBluetoothStack::interfacesAdded(sd_bus_message* m) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0 || !path) return;
    auto interfaces = readDBusProperties(m);
    if (!interfaces) return;
    bool hadAdapter = !adapterPath_.empty();
    takeObject(path, *interfaces);
    if (!hadAdapter && !adapterPath_.empty()) announceState();
    if (interfaces->contains(kDevice)) announceDiscovery(devices_[path]);
}

void BlueZBluetoothStack::interfacesRemoved(sd_bus_message* m) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0 || !path) return;
    std::string p = path;
    if (p == adapterPath_) {
        adapterPath_.clear();
        powered_ = false;
        announceState();
    }
    devices_.erase(p);
}

void BlueZBluetoothStack::propertiesChanged(sd_bus_message* m) {
    const char* path = sd_bus_message_get_path(m);
    const char* interface = nullptr;
    if (!path || sd_bus_message_read(m, "s", &interface) < 0 || !interface) return;
    auto changed = readDBusProperties(m);
    if (!changed) return;
    std::string p = path;
    if (p == adapterPath_ && std::strcmp(interface, kAdapter) == 0 && changed->contains("Powered")) {
        powered_ = changed->boolValue("Powered");
        announceState();
        return;
    }
    if (std::strcmp(interface, kDevice) != 0) return;
    auto* d = device(p);
    if (!d) return;
    if (auto name = changed->string("Name")) d->name = *name;
    if (auto paired = changed->boolean("Paired")) d->paired = *paired;
    if (auto connected = changed->boolean("Connected")) {
        d->connected = *connected;
        if (!*connected) {
            BluetoothPeripheral peer = d->peripheral();
            for (auto& central : liveCentrals()) {
                if (!central->connected_.erase(peer.identifier())) continue;
                central->tell([peer](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& del) {
                    del.centralManagerDidDisconnectPeripheral(c, peer, Error(kBluetoothErrorDomain, 3, {{kLocalizedDescriptionKey, "Link lost"}}));
                });
            }
        }
    }
    if (changed->contains("RSSI") || changed->contains("Name")) announceDiscovery(*d);
}

void BlueZBluetoothStack::announceState() {
    for (auto& central : liveCentrals()) central->tellState();
}

void BlueZBluetoothStack::announceDiscovery(const Device& device) {
    Dictionary advertisement{{kBluetoothAdvertisementLocalNameKey, device.name}};
    BluetoothPeripheral peer = device.peripheral();
    for (auto& central : liveCentrals()) {
        if (!central->scanning_) continue;
        central->tell([peer, advertisement](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
            if (c.isScanning()) d.centralManagerDidDiscoverPeripheral(c, peer, advertisement, -50);
        });
    }
}

void BlueZBluetoothStack::updateDiscovery() {
    auto centrals = liveCentrals();
    bool wanted = std::any_of(centrals.begin(), centrals.end(), [](const auto& c) { return c->scanning_; });
    if (wanted == discovering_ || adapterPath_.empty()) return;
    discovering_ = wanted;
    if (wanted) {
        bus_->call(kBlueZ, adapterPath_, kAdapter, "SetDiscoveryFilter",
                   [](sd_bus_message* m) { return sd_bus_message_append(m, "a{sv}", 1, "Transport", "s", "le"); }, nullptr);
        bus_->call(kBlueZ, adapterPath_, kAdapter, "StartDiscovery", nullptr, [](sd_bus_message*, const sd_bus_error* e) {
            if (e) log().error("Cannot start discovery: %{public}@", errorFrom(e));
        });
    } else {
        bus_->call(kBlueZ, adapterPath_, kAdapter, "StopDiscovery", nullptr, nullptr);
    }
}

void BlueZBluetoothStack::pair(const Device& device) {
    std::string path = device.path;
    std::weak_ptr<BlueZBluetoothStack> weak = weak_from_this();
    bus_->call(kBlueZ, path, kDevice, "Pair", nullptr, [weak, path](sd_bus_message*, const sd_bus_error* error) {
        auto s = weak.lock();
        if (!s) return;
        s->agent_->paired(path, error ? std::optional<Error>(errorFrom(error)) : std::nullopt);
    });
}

void BlueZBluetoothStack::setPowered(bool powered) {
    if (adapterPath_.empty()) return;
    std::string adapter = adapterPath_;
    bus_->call(kBlueZ, adapter, kProperties, "Set",
               [powered](sd_bus_message* m) { return sd_bus_message_append(m, "ssv", kAdapter, "Powered", "b", powered ? 1 : 0); },
               [](sd_bus_message*, const sd_bus_error* e) {
                   if (e) log().error("Cannot set the adapter's power: %{public}@", errorFrom(e));
               });
}

std::shared_ptr<BluetoothCentralManager> BlueZBluetoothStack::makeCentralManager(
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate, BluetoothCentralOptions) {
    auto central = std::make_shared<BlueZCentralManager>(weak_from_this(), std::move(delegate));
    centrals_.push_back(central);
    if (known_) central->tellState();  // otherwise the first answer announces it
    return central;
}

BlueZBluetoothStack::Device* BlueZBluetoothStack::device(const UUID& identifier) {
    for (auto& [path, d] : devices_) {
        if (d.identifier == identifier) return &d;
    }
    return nullptr;
}

BlueZBluetoothStack::Device* BlueZBluetoothStack::device(const std::string& path) {
    auto it = devices_.find(path);
    return it == devices_.end() ? nullptr : &it->second;
}

std::vector<std::shared_ptr<BlueZCentralManager>> BlueZBluetoothStack::liveCentrals() const {
    std::vector<std::shared_ptr<BlueZCentralManager>> live;
    for (const auto& weak : centrals_) {
        if (auto c = weak.lock()) live.push_back(c);
    }
    return live;
}

void BlueZBluetoothStack::saveTags() const {
    if (tagsFile_.empty()) return;
    Dictionary out;
    for (const auto& [id, tags] : tags_) {
        if (!tags.empty()) out.set(id.uuidString(), Array(tags.begin(), tags.end()));
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(tagsFile_).parent_path(), ignored);
    if (auto written = writePropertyListFile(tagsFile_, Value(out)); !written) {
        log().error("Cannot write peer tags: %{public}@", written.error());
    }
}

}  // namespace vorn
