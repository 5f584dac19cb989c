#include "Bluetooth/DBusConnection.h"

#include "Log/Log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.bluetooth", "DBus");
    return logger;
}

Error busError(int r, const std::string& what) {
    return Error(kPOSIXErrorDomain, -r, {{kLocalizedDescriptionKey, what + ": " + std::strerror(-r)}});
}

// sd-bus owns these through its slots and frees them with the destroy callback.
template <class F>
struct Callback {
    F function;
    static void destroy(void* p) { std::unique_ptr<Callback>(static_cast<Callback*>(p)); }
};

}  // namespace

Expected<std::shared_ptr<DBusConnection>> DBusConnection::open(const std::string& address) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (address.empty()) {
        r = sd_bus_open_system(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    if (r < 0) {
        if (bus) sd_bus_unref(bus);
        return makeUnexpected(busError(r, "Cannot connect to the bus"));
    }
    std::shared_ptr<DBusConnection> connection(new DBusConnection(bus));
    connection->attach();
    return connection;
}

DBusConnection::~DBusConnection() {
    watch_.cancel();
    timer_.cancel();
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    if (bus_) {
        sd_bus_flush(bus_);
        sd_bus_close_unref(bus_);
    }
}

std::string DBusConnection::uniqueName() const {
    const char* name = nullptr;
    if (sd_bus_get_unique_name(bus_, &name) < 0 || !name) return {};
    return name;
}

void DBusConnection::attach() {
    int fd = sd_bus_get_fd(bus_);
    std::weak_ptr<DBusConnection> weak = weak_from_this();
    watch_ = RunLoop::main().watch(fd, WatchEvents::Readable, [weak](WatchEvents) {
        if (auto self = weak.lock()) self->pump();
    });
    schedulePump();
}

void DBusConnection::schedulePump() {
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->pumpScheduled_ = false;
            self->pump();
        }
    });
}

void DBusConnection::pump() {
    auto self = shared_from_this();  // a handler may drop the last other reference
    for (int i = 0; i < 1000; ++i) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) {
            log().error("D-Bus connection failed: %{public}s", std::strerror(-r));
            watch_.cancel();
            return;
        }
        if (r == 0) break;
    }
    sd_bus_flush(bus_);
    // Method-call timeouts are sd-bus's own; wake up for the next one.
    std::uint64_t usec = 0;
    timer_.cancel();
    if (sd_bus_get_timeout(bus_, &usec) > 0 && usec != UINT64_MAX) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::uint64_t now = static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
        double delay = usec > now ? static_cast<double>(usec - now) / 1e6 : 0.0;
        timer_ = RunLoop::main().after(delay, [weak = weak_from_this()] {
            if (auto s = weak.lock()) s->pump();
        });
    }
}

void DBusConnection::call(const std::string& destination, const std::string& path, const std::string& interface,
                          const std::string& member, Builder arguments, ReplyHandler handler) {
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, destination.c_str(), path.c_str(), interface.c_str(),
                                           member.c_str());
    if (r >= 0 && arguments) r = arguments(message);
    using Reply = Callback<ReplyHandler>;
    auto holder = std::make_unique<Reply>(Reply{std::move(handler)});
    sd_bus_slot* slot = nullptr;
    if (r >= 0) {
        r = sd_bus_call_async(bus_, &slot, message,
                              [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
                                  auto* h = static_cast<Reply*>(userdata);
                                  const sd_bus_error* error = sd_bus_message_get_error(reply);
                                  if (h->function) h->function(reply, error);
                                  return 0;
                              },
                              holder.get(), 0);
    }
    if (message) sd_bus_message_unref(message);
    if (r < 0) {
        // Answer as the bus would, but never inside the caller.
        ReplyHandler failed = std::move(holder->function);
        std::string what = member;
        RunLoop::main().post([failed, r, what] {
            sd_bus_error error{};
            sd_bus_error_set_errno(&error, r);
            if (failed) failed(nullptr, &error);
            sd_bus_error_free(&error);
        });
        return;
    }
    sd_bus_slot_set_destroy_callback(slot, &Reply::destroy);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    holder.release();  // owned by the slot now
    schedulePump();
}

void DBusConnection::matchSignal(const std::string& sender, const std::string& interface, const std::string& member,
                                 MessageHandler handler) {
    using Match = Callback<MessageHandler>;
    auto holder = std::make_unique<Match>(Match{std::move(handler)});
    sd_bus_slot* slot = nullptr;
    int r = sd_bus_match_signal_async(
        bus_, &slot, sender.empty() ? nullptr : sender.c_str(), nullptr, interface.c_str(), member.c_str(),
        [](sd_bus_message* m, void* userdata, sd_bus_error*) -> int {
            auto* h = static_cast<Match*>(userdata);
            if (h->function) h->function(m);
            return 0;
        },
        nullptr, holder.get());
    if (r < 0) {
        log().error("Cannot watch %{public}s.%{public}s: %{public}s", interface, member, std::strerror(-r));
        return;
    }
    sd_bus_slot_set_destroy_callback(slot, &Match::destroy);
    holder.release();  // owned by the slot now
    keep(slot);
    schedulePump();
}

Expected<Value> readDBusValue(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    if (r <= 0) return makeUnexpected(busError(r < 0 ? r : -EBADMSG, "Cannot read D-Bus value"));
    auto fail = [](int code) { return makeUnexpected(busError(code, "Malformed D-Bus value")); };
    switch (type) {
    case SD_BUS_TYPE_VARIANT: {
        if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents)) < 0) return fail(r);
        auto inner = readDBusValue(m);
        if (!inner) return inner;
        if ((r = sd_bus_message_exit_container(m)) < 0) return fail(r);
        return inner;
    }
    case SD_BUS_TYPE_BOOLEAN: {
        int b = 0;
        if ((r = sd_bus_message_read_basic(m, type, &b)) < 0) return fail(r);
        return Value(b != 0);
    }
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE: {
        const char* s = nullptr;
        if ((r = sd_bus_message_read_basic(m, type, &s)) < 0) return fail(r);
        return Value(std::string(s ? s : ""));
    }
    case SD_BUS_TYPE_BYTE: {
        std::uint8_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<int>(v));
    }
    case SD_BUS_TYPE_INT16: {
        std::int16_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<int>(v));
    }
    case SD_BUS_TYPE_UINT16: {
        std::uint16_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<int>(v));
    }
    case SD_BUS_TYPE_INT32: {
        std::int32_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<long long>(v));
    }
    case SD_BUS_TYPE_UINT32: {
        std::uint32_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<long long>(v));
    }
    case SD_BUS_TYPE_INT64: {
        std::int64_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<long long>(v));
    }
    case SD_BUS_TYPE_UINT64: {
        std::uint64_t v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(static_cast<unsigned long long>(v));
    }
    case SD_BUS_TYPE_DOUBLE: {
        double v = 0;
        if ((r = sd_bus_message_read_basic(m, type, &v)) < 0) return fail(r);
        return Value(v);
    }
    case SD_BUS_TYPE_ARRAY: {
        if (contents && std::strcmp(contents, "y") == 0) {
            const void* bytes = nullptr;
            std::size_t size = 0;
            if ((r = sd_bus_message_read_array(m, 'y', &bytes, &size)) < 0) return fail(r);
            const auto* p = static_cast<const std::uint8_t*>(bytes);
            return Value(Data(p, p + size));
        }
        if (contents && contents[0] == '{') {
            auto d = readDBusProperties(m);
            if (!d) return makeUnexpected(d.error());
            return Value(std::move(*d));
        }
        if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, contents)) < 0) return fail(r);
        Array items;
        while ((r = sd_bus_message_at_end(m, 0)) == 0) {
            auto item = readDBusValue(m);
            if (!item) return item;
            items.push_back(std::move(*item));
        }
        if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return fail(r);
        return Value(std::move(items));
    }
    default:
        if ((r = sd_bus_message_skip(m, nullptr)) < 0) return fail(r);
        return Value();
    }
}

Expected<Dictionary> readDBusProperties(sd_bus_message* m) {
    auto fail = [](int code) { return makeUnexpected(busError(code, "Malformed D-Bus dictionary")); };
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    if (r <= 0 || type != SD_BUS_TYPE_ARRAY || !contents || contents[0] != '{') return fail(r < 0 ? r : -EBADMSG);
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, contents)) < 0) return fail(r);
    std::string entry(contents + 1, std::strlen(contents) - 2);
    Dictionary out;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, entry.c_str())) > 0) {
        auto key = readDBusValue(m);
        if (!key) return makeUnexpected(key.error());
        auto value = readDBusValue(m);
        if (!value) return makeUnexpected(value.error());
        if ((r = sd_bus_message_exit_container(m)) < 0) return fail(r);
        if (const std::string* k = key->asString()) out.set(*k, std::move(*value));
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return fail(r);
    return out;
}

}  // namespace vorn
