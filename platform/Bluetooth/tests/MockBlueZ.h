// Test helpers for the BlueZ-backed stack: a private dbus-daemon on a Unix
// socket in a temporary folder, and a scripted BlueZ on it (object manager,
// one adapter, devices, the agent manager) that calls back into the
// registered agent when asked to pair.
#pragma once

#include "Bluetooth/DBusConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// A dbus-daemon of our own: started in a fresh folder, stopped (by its pid) on destruction.
class PrivateBus {
public:
    PrivateBus() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bus-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::string config = (folder_ / "bus.conf").string();
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << (folder_ / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string configArg = "--config-file=" + config;
        std::vector<std::string> args{"dbus-daemon", configArg, "--nofork", "--print-address=1"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(pipeFds[0]);
            return;
        }
        // The daemon prints its address once it listens; wait at most 10 s.
        std::string line;
        pollfd p{pipeFds[0], POLLIN, 0};
        for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
        if (auto end = line.find('\n'); end != std::string::npos) address_ = line.substr(0, end);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::filesystem::remove_all(folder_);
    }
    const std::string& address() const { return address_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    std::string address_;
};

// A BlueZ of our own on a bus: one adapter and scripted devices.
class MockBlueZ {
public:
    struct Device {
        std::string address{};
        std::string name{};
        bool paired = false;
        bool connected = false;
        bool advertising = true;
        bool connectFails = false;
        bool displays = false;        // asks the agent to display the passkey instead of entering it
        std::uint32_t passkey = 0;    // the one the device expects
        std::string path{};
        sd_bus_slot* slot = nullptr;
        sd_bus_message* pendingPair = nullptr;
    };

    explicit MockBlueZ(std::shared_ptr<vorn::DBusConnection> bus) : bus_(std::move(bus)) {
        current_ = this;
        sd_bus* b = bus_->bus();
        sd_bus_slot* slot = nullptr;
        sd_bus_add_object_manager(b, &slot, "/");
        bus_->keep(slot);
        sd_bus_add_object_vtable(b, &slot, "/org/bluez/hci0", "org.bluez.Adapter1", kAdapterVTable, this);
        bus_->keep(slot);
        sd_bus_add_object_vtable(b, &slot, "/org/bluez", "org.bluez.AgentManager1", kAgentManagerVTable, this);
        bus_->keep(slot);
        sd_bus_request_name(b, "org.bluez", 0);
        bus_->schedulePump();
    }
    ~MockBlueZ() {
        current_ = nullptr;
        for (auto& [path, d] : devices_) {
            if (d->pendingPair) sd_bus_message_unref(d->pendingPair);
            if (d->slot) sd_bus_slot_unref(d->slot);
        }
    }

    void addDevice(Device device) {
        auto d = std::make_unique<Device>(std::move(device));
        d->path = "/org/bluez/hci0/dev_" + d->address;
        std::replace(d->path.begin(), d->path.end(), ':', '_');
        Device* raw = d.get();
        devices_[d->path] = std::move(d);
        if (raw->paired) exportDevice(*raw, false);
    }
    Device* device(const std::string& address) {
        for (auto& [path, d] : devices_) {
            if (d->address == address) return d.get();
        }
        return nullptr;
    }
    void dropLink(const std::string& address) {
        Device* d = device(address);
        d->connected = false;
        sd_bus_emit_properties_changed(bus_->bus(), d->path.c_str(), "org.bluez.Device1", "Connected", nullptr);
        bus_->schedulePump();
    }

    bool powered = true;
    std::string agentOwner;
    std::string agentPath;
    std::vector<std::string> calls;

private:
    void exportDevice(Device& d, bool announce) {
        if (d.slot) return;
        sd_bus_add_object_vtable(bus_->bus(), &d.slot, d.path.c_str(), "org.bluez.Device1", kDeviceVTable, &d);
        if (announce) sd_bus_emit_interfaces_added(bus_->bus(), d.path.c_str(), "org.bluez.Device1", nullptr);
        bus_->schedulePump();
    }
    Device* byPath(const char* path) {
        auto it = devices_.find(path ? path : "");
        return it == devices_.end() ? nullptr : it->second.get();
    }
    void settlePairing(Device& d, bool success) {
        sd_bus_message* m = d.pendingPair;
        d.pendingPair = nullptr;
        if (!m) return;
        if (success) {
            d.paired = true;
            sd_bus_emit_properties_changed(bus_->bus(), d.path.c_str(), "org.bluez.Device1", "Paired", nullptr);
            sd_bus_reply_method_return(m, "");
        } else {
            sd_bus_reply_method_errorf(m, "org.bluez.Error.AuthenticationFailed", "Authentication Failed");
        }
        sd_bus_message_unref(m);
        bus_->schedulePump();
    }

    static MockBlueZ* self(void* u) { return static_cast<MockBlueZ*>(u); }
    static Device* dev(void* u) { return static_cast<Device*>(u); }

    static int startDiscovery(sd_bus_message* m, void* u, sd_bus_error*) {
        auto* s = self(u);
        s->calls.push_back("StartDiscovery");
        for (auto& [path, d] : s->devices_) {
            if (!d->advertising) continue;
            // A device BlueZ already knows (a bonded one) is seen again by its signal strength.
            if (d->slot) {
                sd_bus_emit_properties_changed(s->bus_->bus(), d->path.c_str(), "org.bluez.Device1", "RSSI", nullptr);
                s->bus_->schedulePump();
            } else {
                s->exportDevice(*d, true);
            }
        }
        return sd_bus_reply_method_return(m, "");
    }
    static int stopDiscovery(sd_bus_message* m, void* u, sd_bus_error*) {
        self(u)->calls.push_back("StopDiscovery");
        return sd_bus_reply_method_return(m, "");
    }
    static int setDiscoveryFilter(sd_bus_message* m, void* u, sd_bus_error*) {
        self(u)->calls.push_back("SetDiscoveryFilter");
        return sd_bus_reply_method_return(m, "");
    }
    static int removeDevice(sd_bus_message* m, void* u, sd_bus_error*) {
        auto* s = self(u);
        const char* path = nullptr;
        sd_bus_message_read(m, "o", &path);
        Device* d = s->byPath(path);
        if (!d) return sd_bus_reply_method_errorf(m, "org.bluez.Error.DoesNotExist", "No such device");
        s->calls.push_back("RemoveDevice " + d->address);
        sd_bus_emit_interfaces_removed(s->bus_->bus(), d->path.c_str(), "org.bluez.Device1", nullptr);
        sd_bus_slot_unref(d->slot);
        d->slot = nullptr;
        d->paired = false;
        return sd_bus_reply_method_return(m, "");
    }
    static int getPowered(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
        return sd_bus_message_append(reply, "b", self(u)->powered ? 1 : 0);
    }
    static int setPowered(sd_bus* b, const char* path, const char*, const char*, sd_bus_message* value, void* u, sd_bus_error*) {
        int on = 0;
        sd_bus_message_read(value, "b", &on);
        self(u)->powered = on != 0;
        sd_bus_emit_properties_changed(b, path, "org.bluez.Adapter1", "Powered", nullptr);
        return 1;
    }
    static int registerAgent(sd_bus_message* m, void* u, sd_bus_error*) {
        const char* path = nullptr;
        const char* capability = nullptr;
        sd_bus_message_read(m, "os", &path, &capability);
        self(u)->agentOwner = sd_bus_message_get_sender(m);
        self(u)->agentPath = path;
        self(u)->calls.push_back(std::string("RegisterAgent ") + capability);
        return sd_bus_reply_method_return(m, "");
    }
    static int requestDefaultAgent(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

    static int connect(sd_bus_message* m, void* u, sd_bus_error*) {
        Device* d = dev(u);
        if (d->connectFails) return sd_bus_reply_method_errorf(m, "org.bluez.Error.Failed", "Page Timeout");
        d->connected = true;
        sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), d->path.c_str(), "org.bluez.Device1", "Connected", nullptr);
        return sd_bus_reply_method_return(m, "");
    }
    static int disconnect(sd_bus_message* m, void* u, sd_bus_error*) {
        Device* d = dev(u);
        d->connected = false;
        sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), d->path.c_str(), "org.bluez.Device1", "Connected", nullptr);
        return sd_bus_reply_method_return(m, "");
    }
    static int pair(sd_bus_message* m, void* u, sd_bus_error*);
    static int cancelPairing(sd_bus_message* m, void* u, sd_bus_error*);
    static int getString(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* u, sd_bus_error*) {
        Device* d = dev(u);
        if (std::strcmp(property, "Adapter") == 0) return sd_bus_message_append(reply, "o", "/org/bluez/hci0");
        return sd_bus_message_append(reply, "s", std::strcmp(property, "Address") == 0 ? d->address.c_str() : d->name.c_str());
    }
    static int getRSSI(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "n", std::int16_t(-50));
    }
    static int getFlag(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* u, sd_bus_error*) {
        Device* d = dev(u);
        return sd_bus_message_append(reply, "b", std::strcmp(property, "Paired") == 0 ? d->paired : d->connected);
    }

    static const sd_bus_vtable kAdapterVTable[];
    static const sd_bus_vtable kAgentManagerVTable[];
    static const sd_bus_vtable kDeviceVTable[];

    std::shared_ptr<vorn::DBusConnection> bus_;
    std::map<std::string, std::unique_ptr<Device>> devices_;
    inline static MockBlueZ* current_ = nullptr;  // device handlers reach their mock through it
};

inline int MockBlueZ::pair(sd_bus_message* m, void* u, sd_bus_error*) {
    Device* d = dev(u);
    MockBlueZ* s = current_;
    s->calls.push_back("Pair " + d->address);
    if (d->paired) return sd_bus_reply_method_errorf(m, "org.bluez.Error.AlreadyExists", "Already Exists");
    if (d->pendingPair) return sd_bus_reply_method_errorf(m, "org.bluez.Error.InProgress", "In Progress");
    d->pendingPair = sd_bus_message_ref(m);
    std::string path = d->path;
    std::uint32_t expected = d->passkey;
    if (d->displays) {
        s->bus_->call(s->agentOwner, s->agentPath, "org.bluez.Agent1", "DisplayPasskey",
                      [path, expected](sd_bus_message* call) { return sd_bus_message_append(call, "ouq", path.c_str(), expected, 0); },
                      [s, path](sd_bus_message*, const sd_bus_error* error) {
                          // The remote types the shown passkey; it pairs unless the agent objected.
                          if (Device* device = s->byPath(path.c_str())) s->settlePairing(*device, error == nullptr);
                      });
        return 1;
    }
    s->bus_->call(s->agentOwner, s->agentPath, "org.bluez.Agent1", "RequestPasskey",
                  [path](sd_bus_message* call) { return sd_bus_message_append(call, "o", path.c_str()); },
                  [s, path, expected](sd_bus_message* reply, const sd_bus_error* error) {
                      std::uint32_t given = 0;
                      bool ok = !error && sd_bus_message_read(reply, "u", &given) >= 0 && given == expected;
                      if (Device* device = s->byPath(path.c_str())) s->settlePairing(*device, ok);
                  });
    return 1;
}

inline int MockBlueZ::cancelPairing(sd_bus_message* m, void* u, sd_bus_error*) {
    Device* d = dev(u);
    current_->calls.push_back("CancelPairing " + d->address);
    current_->settlePairing(*d, false);
    return sd_bus_reply_method_return(m, "");
}

inline const sd_bus_vtable MockBlueZ::kAdapterVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("StartDiscovery", "", "", MockBlueZ::startDiscovery, 0),
    SD_BUS_METHOD("StopDiscovery", "", "", MockBlueZ::stopDiscovery, 0),
    SD_BUS_METHOD("SetDiscoveryFilter", "a{sv}", "", MockBlueZ::setDiscoveryFilter, 0),
    SD_BUS_METHOD("RemoveDevice", "o", "", MockBlueZ::removeDevice, 0),
    SD_BUS_WRITABLE_PROPERTY("Powered", "b", MockBlueZ::getPowered, MockBlueZ::setPowered, 0,
                             SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

inline const sd_bus_vtable MockBlueZ::kAgentManagerVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterAgent", "os", "", MockBlueZ::registerAgent, 0),
    SD_BUS_METHOD("RequestDefaultAgent", "o", "", MockBlueZ::requestDefaultAgent, 0),
    SD_BUS_VTABLE_END};

inline const sd_bus_vtable MockBlueZ::kDeviceVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Connect", "", "", MockBlueZ::connect, 0),
    SD_BUS_METHOD("Disconnect", "", "", MockBlueZ::disconnect, 0),
    SD_BUS_METHOD("Pair", "", "", MockBlueZ::pair, 0),
    SD_BUS_METHOD("CancelPairing", "", "", MockBlueZ::cancelPairing, 0),
    SD_BUS_PROPERTY("Address", "s", MockBlueZ::getString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Name", "s", MockBlueZ::getString, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Adapter", "o", MockBlueZ::getString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Paired", "b", MockBlueZ::getFlag, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Connected", "b", MockBlueZ::getFlag, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("RSSI", "n", MockBlueZ::getRSSI, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};
