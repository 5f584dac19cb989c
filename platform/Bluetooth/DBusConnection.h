// One D-Bus connection (sd-bus) served on the main run loop: asynchronous
// method calls with reply handlers, signal matches and exported objects, all
// delivered on the main thread.
//
//   auto bus = DBusConnection::open("");                 // the system bus; or an address
//   (*bus)->call("org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
//                [](sd_bus_message* reply, const sd_bus_error* error) { ... });
//
// Handlers never run inside the call that queued them. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class DBusConnection : public std::enable_shared_from_this<DBusConnection> {
public:
    // An empty address opens the system bus.
    static Expected<std::shared_ptr<DBusConnection>> open(const std::string& address);
    ~DBusConnection();
    DBusConnection(const DBusConnection&) = delete;
    DBusConnection& operator=(const DBusConnection&) = delete;

    sd_bus* bus() const { return bus_; }
    std::string uniqueName() const;

    using Builder = std::function<int(sd_bus_message* call)>;  // appends the arguments; < 0 fails
    // error is set (and reply is an error message) when the call failed.
    using ReplyHandler = std::function<void(sd_bus_message* reply, const sd_bus_error* error)>;
    void call(const std::string& destination, const std::string& path, const std::string& interface,
              const std::string& member, Builder arguments, ReplyHandler handler);

    using MessageHandler = std::function<void(sd_bus_message* message)>;
    void matchSignal(const std::string& sender, const std::string& interface, const std::string& member,
                     MessageHandler handler);

    // Keeps an sd-bus slot (an exported object, a name request) for the connection's life.
    void keep(sd_bus_slot* slot) { slots_.push_back(slot); }

    // Runs everything the bus has for us and writes what is queued.
    void pump();
    void schedulePump();

private:
    explicit DBusConnection(sd_bus* bus) : bus_(bus) {}
    void attach();

    sd_bus* bus_ = nullptr;
    WatchHandle watch_;
    TimerHandle timer_;
    bool pumpScheduled_ = false;
    std::vector<sd_bus_slot*> slots_;
};

// Reads a D-Bus variant (or a basic value) into a property-list value: numbers,
// strings, object paths, booleans, byte arrays, arrays and string-keyed dictionaries.
Expected<Value> readDBusValue(sd_bus_message* message);
// Reads a{sv} into a dictionary.
Expected<Dictionary> readDBusProperties(sd_bus_message* message);

}  // namespace vorn
