// hidhost --session-filter: makes the plug-in's instance through its factory,
// opens a session, hands it a serial session queue, registers the services
// (by default a touch controller, a stylus link with its registry entry and
// the time-stamp sync driver) and replays each trace line through slot 4
// after moving a manual clock to the line's time stamp. Timers that fall
// between two lines fire in order, each settling before the next, so every
// run prints the same lines. Prints what comes out and what the plug-in
// writes, sends, posts and counts.
#include "SessionHost.h"
#include "TraceFiles.h"

#include "Analytics/AggregateCounters.h"
#include "Analytics/AnalyticsEventService.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/JSON.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "HID/HIDClock.h"
#include "HID/HIDEventService.h"
#include "HID/HIDPlugin.h"
#include "HID/HIDSessionFilter.h"
#include "HID/HIDTraceReader.h"
#include "KIP/SystemNotificationCenter.h"
#include "Kernel/KRRegistry.h"
#include "Kernel/KRTimestampSyncDriver.h"
#include "Log/Log.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

const char* kSessionUsage =
    "usage: hidhost --session-filter PLUGIN.so [options] TRACE...\n"
    "\n"
    "Loads a HID session-filter plug-in (export DGSessionFilterFactory), makes an\n"
    "instance, opens a session on a serial queue, registers the services and replays\n"
    "each TRACE (one JSON object per line, see platform/HID/HIDTraceReader.h; '-' reads\n"
    "standard input) through the session on a manual clock. Prints one line per thing:\n"
    "  out <event>                  what the session filter hands on\n"
    "  drop t=<ticks>               an event it consumed\n"
    "  write <id> <key> <value>     a property written to a service (data as hex bytes)\n"
    "  output <id> <event>          an event sent out through a service (it comes back\n"
    "                               into the session as an event of that service)\n"
    "  notify <name>                a system-wide notification posted\n"
    "  counter <kind> <key> <value> an aggregate counter report\n"
    "  analytics <name> <payload>   a usage analytics event\n"
    "  pulse <count>                a time-stamp sync pulse (the stylus answers with 0x77)\n"
    "  register|unregister|vanish <service>, bad <file>:<line>\n"
    "\n"
    "options:\n"
    "  --session-filter PATH  the plug-in shared object (required)\n"
    "  --services FILE        the services as a JSON object of name -> properties, e.g.\n"
    "                         {\"touch\": {\"RegistryID\": 256, \"PrimaryUsagePage\": 13, \"PrimaryUsage\": 32},\n"
    "                          \"sync\": {\"RegistryID\": 768, \"TimestampSyncDriver\": true},\n"
    "                          \"touch2\": {..., \"Registered\": false}}\n"
    "                         (default: touch 0x0D/0x20, stylus 0xFF00/0x11 and a sync driver)\n"
    "  --lift-off-timeout MS  \"liftOffTimeoutMs\" in the stylus manager's preferences\n"
    "  --root DIR             the root for preferences and notifications (default: VORN_ROOT)\n"
    "  --realtime             replay on the real clock at the traces' pace\n"
    "  --quiet                print only the lines above, not the plug-in's log\n"
    "  --help                 this text\n"
    "\n"
    "exit status: 0 replayed; 1 the plug-in cannot be loaded or makes no instance, or a\n"
    "trace cannot be read; 2 bad usage.\n";

constexpr std::uint64_t kTouchID = 0x100000D20, kStylusID = 0x100000B11, kSyncID = 0x100000C55;

struct ServiceSpec {
    std::string name;
    std::uint64_t id = 0;
    Dictionary properties;
    bool registered = true;
    bool syncDriver = false;
};

std::string hexBytes(const Data& d) {
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", d[i]);
        s += b;
    }
    return s;
}

std::string valueText(const Value& v) {
    if (const Data* d = v.asData()) return hexBytes(*d);
    if (v.isDictionary() || v.isArray()) return JSON::encode(v);
    return v.description();
}

// Lines in the order things happened; each step's lines go out once it settled.
class Printer {
public:
    std::size_t reserve() {
        std::lock_guard lock(mutex_);
        lines_.emplace_back();
        return lines_.size() - 1 + flushed_;
    }
    void fill(std::size_t slot, std::string line) {
        std::lock_guard lock(mutex_);
        if (slot >= flushed_ && slot - flushed_ < lines_.size()) lines_[slot - flushed_] = std::move(line);
    }
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void flush() {
        std::vector<std::string> out;
        {
            std::lock_guard lock(mutex_);
            out.swap(lines_);
            flushed_ += out.size();
        }
        for (const auto& l : out)
            if (!l.empty()) std::printf("%s\n", l.c_str());
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t flushed_ = 0;
};

struct Options {
    std::string plugin, servicesPath, root;
    std::vector<std::string> traces;
    long long liftOff = -1;
    bool realtime = false, quiet = false;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "hidhost: %s\n(see hidhost --session-filter PLUGIN --help)\n", message.c_str());
    return 2;
}

Expected<std::vector<ServiceSpec>> readServices(const std::string& path) {
    std::vector<ServiceSpec> specs;
    if (path.empty()) {
        specs.push_back({"touch", kTouchID,
                         Dictionary{{"PrimaryUsagePage", Value(0x0D)}, {"PrimaryUsage", Value(0x20)},
                                    {"Product", Value("Touch Controller")}},
                         true, false});
        specs.push_back({"stylus", kStylusID,
                         Dictionary{{"PrimaryUsagePage", Value(0xFF00)}, {"PrimaryUsage", Value(0x11)},
                                    {"Product", Value("Lumbrel")}, {"kBTFirmwareRevisionKey", Value("0x1A2")}},
                         true, false});
        specs.push_back({"sync", kSyncID, {}, false, true});
        return specs;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto value = JSON::parse(text.str());
    if (!in || !value || !value->isDictionary())
        return makeUnexpected(Error("hidhost", 1, Dictionary{{kLocalizedDescriptionKey, Value(path + " is not a JSON object")}}));
    for (const auto& [name, v] : *value->asDictionary()) {
        const Dictionary* d = v.asDictionary();
        if (!d || d->integer("RegistryID") <= 0)
            return makeUnexpected(Error("hidhost", 1, Dictionary{{kLocalizedDescriptionKey, Value(name + " needs a RegistryID")}}));
        ServiceSpec s{name, static_cast<std::uint64_t>(d->integer("RegistryID")), *d, d->boolean("Registered").value_or(true),
                      d->boolValue("TimestampSyncDriver")};
        specs.push_back(std::move(s));
    }
    return specs;
}

}  // namespace

const char* sessionHostUsage() { return kSessionUsage; }

int runSessionHost(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            std::fputs(kSessionUsage, stdout);
            return 0;
        } else if (a == "--session-filter" || a == "--services" || a == "--root" || a == "--lift-off-timeout") {
            const char* v = next();
            if (!v) return usageError(a + " needs a value");
            if (a == "--session-filter") o.plugin = v;
            else if (a == "--services") o.servicesPath = v;
            else if (a == "--root") o.root = v;
            else {
                char* end = nullptr;
                o.liftOff = std::strtoll(v, &end, 10);
                if (!end || *end || o.liftOff < 0) return usageError("--lift-off-timeout needs milliseconds");
            }
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            o.traces.push_back(a);
        }
    }
    if (o.plugin.empty()) return usageError("--session-filter is required");
    LogSystem::setStderrEnabled(!o.quiet);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!o.root.empty()) VornRoot::setPath(o.root);

    auto specs = readServices(o.servicesPath);
    if (!specs) {
        std::fprintf(stderr, "hidhost: %s\n", specs.error().localizedDescription().c_str());
        return 1;
    }

    // The clock: a manual main loop that the replay moves, or the real one.
    std::unique_ptr<ManualRunLoop> manual;
    if (!o.realtime) manual = std::make_unique<ManualRunLoop>(0.5);
    RunLoop& loop = RunLoop::main();
    HIDClock::useClock(loop.sharedClock());
    (void)DispatchQueue::global();  // the plug-in's background work runs on the host's pools

    if (o.liftOff >= 0) {
        auto defaults = UserDefaults::makeForSystem("com.quorvin.hid.sessionFilterPlugin.lumbrelManager");
        if (!defaults || !(*defaults)->setInteger(o.liftOff, "liftOffTimeoutMs")) {
            std::fprintf(stderr, "hidhost: cannot write the lift-off timeout preference\n");
            return 1;
        }
    }

    Printer printer;
    KRRegistry::shared().setWriteObserver([&printer](std::uint64_t id, const std::string& key, const Value& v) {
        char head[64];
        std::snprintf(head, sizeof head, "write 0x%llX ", static_cast<unsigned long long>(id));
        printer.add(head + key + " " + valueText(v));
    });
    AggregateCounters::setRecorder([&printer](const AggregateCounterRecord& r) {
        printer.add(std::string("counter ") + toString(r.kind) + (r.key.empty() ? "" : " " + r.key) + " " +
                    valueText(r.value));
    });
    AnalyticsEventService::setRecorder([&printer](const std::string& name, const Dictionary& payload) {
        printer.add("analytics " + name + " " + JSON::encode(Value(payload)));
    });
    auto& center = SystemNotificationCenter::shared();
    auto token = center.registerObserver("com.quorvin.hid.sessionFilterPlugin.lumbrelManager.willPowerOn", nullptr,
                                         [&printer](const SystemNotification& n) { printer.add("notify " + n.name); });
    if (!token) std::fprintf(stderr, "hidhost: cannot observe notifications: %s\n", token.error().localizedDescription().c_str());

    auto plugin = HIDPlugin::load(o.plugin);
    if (!plugin) {
        std::fprintf(stderr, "hidhost: %s\n", plugin.error().localizedDescription().c_str());
        return 1;
    }
    auto factory = (*plugin)->sessionFilterFactory();
    if (!factory) {
        std::fprintf(stderr, "hidhost: %s\n", factory.error().localizedDescription().c_str());
        return 1;
    }
    void* instance = (*factory)(nullptr, UUID::fromString(kHIDSessionFilterTypeID)->bytes().data());
    if (!instance) {
        std::fprintf(stderr, "hidhost: the plug-in made no session filter\n");
        return 1;
    }
    const auto* table = *static_cast<const HIDSessionFilterInterface* const*>(instance);
    auto queue = DispatchQueue::makeSerial("com.quorvin.hidhost.session");

    // Services and their registry entries.
    std::map<std::string, std::shared_ptr<HIDEventService>> services;
    std::map<std::string, std::shared_ptr<KRRegistryEntry>> entries;
    std::shared_ptr<KRTimestampSyncDriver> driver;
    std::atomic<bool> closed{false};  // nothing is delivered into a closed session
    std::function<void(const std::shared_ptr<HIDEventService>&, std::shared_ptr<HIDEvent>)> deliver;
    deliver = [&](const std::shared_ptr<HIDEventService>& service, std::shared_ptr<HIDEvent> event) {
        const std::uint64_t t = event->timestamp();
        const std::size_t slot = printer.reserve();
        auto out = table->filter(instance, service, std::move(event));
        char drop[48];
        std::snprintf(drop, sizeof drop, "drop t=%llu", static_cast<unsigned long long>(t));
        printer.fill(slot, out ? "out " + out->description() : std::string(drop));
    };
    for (const ServiceSpec& s : *specs) {
        if (s.syncDriver) {
            driver = KRTimestampSyncDriver::make(s.id);
            KRRegistry::shared().add(driver);
            entries[s.name] = driver;
            continue;
        }
        auto service = HIDEventService::make(s.id, s.properties);
        service->setPropertyWriteObserver([&printer, id = s.id](const std::string& key, const Value& v) {
            char head[64];
            std::snprintf(head, sizeof head, "write 0x%llX ", static_cast<unsigned long long>(id));
            printer.add(head + key + " " + valueText(v));
        });
        std::weak_ptr<HIDEventService> weak = service;
        service->setOutputEventHandler([&, weak, id = s.id](std::shared_ptr<HIDEvent> event) {
            char head[48];
            std::snprintf(head, sizeof head, "output 0x%llX ", static_cast<unsigned long long>(id));
            printer.add(head + event->description());
            // The event system puts it back into the session as an event of that service.
            queue->async([&, weak, event] {
                if (auto svc = weak.lock(); svc && !closed) deliver(svc, event);
            });
        });
        auto entry = KRRegistryEntry::make(s.id, s.name, s.properties);
        KRRegistry::shared().add(entry);
        services[s.name] = service;
        entries[s.name] = entry;
    }
    // The scripted stylus answers every sync pulse with its link clock (ticks of 312.5 µs).
    auto stylus = services.count("stylus") ? services["stylus"] : nullptr;
    if (driver) {
        driver->setPulseHandler([&, stylus](std::uint64_t hostMs, std::int64_t count) {
            printer.add("pulse " + std::to_string(count));
            if (!stylus || closed) return;
            const std::uint64_t ticks = (hostMs * 1000 * 1000 / 312500) & 0xFFFFFF;
            const std::uint8_t report[9] = {0x77, static_cast<std::uint8_t>(ticks), static_cast<std::uint8_t>(ticks >> 8),
                                            static_cast<std::uint8_t>(ticks >> 16), 0, 0, 0, 0, 0};
            auto e = HIDEvent::vendorDefinedEvent(HIDClock::now(), 0xFF00, 0x11, 0, report, sizeof report);
            e->setSenderID(stylus->registryID());
            queue->async([&, stylus, e] { deliver(stylus, e); });
        });
    }

    auto settle = [&] {
        for (int i = 0; i < 8; ++i) {
            loop.runUntilIdle();
            DispatchQueue::waitUntilAllIdle();
        }
        printer.flush();
    };
    // Moves the clock to `seconds`, letting each timer's work settle before the next.
    auto moveClockTo = [&](double seconds) {
        settle();
        if (manual) {
            for (int guard = 0; guard < 1000000; ++guard) {
                auto due = loop.nextTimerDue();
                if (!due || *due > seconds) break;
                manual->advanceBy(std::max(0.0, *due - loop.now()));
                settle();
            }
            if (loop.now() < seconds) manual->advanceBy(seconds - loop.now());
        } else if (seconds > loop.now()) {
            loop.runUntil([&] { return loop.now() >= seconds; }, seconds - loop.now() + 0.05);
        }
        settle();
    };

    int sessionToken = 0;
    auto* session = reinterpret_cast<HIDSession*>(&sessionToken);
    queue->sync([&] {
        const bool opened = table->open(instance, session, 0);
        printer.add(std::string("open ") + (opened ? "YES" : "NO"));
        table->scheduleWithDispatchQueue(instance, queue);
        for (const ServiceSpec& s : *specs)
            if (!s.syncDriver && s.registered) table->registerService(instance, services[s.name]);
    });
    settle();

    int status = 0;
    double offset = 0;  // real-time replay: trace time 0 is the first line
    bool first = true;
    if (!forEachTraceLine(o.traces, [&](const std::string& path, std::size_t number, const std::string& line) {
        auto record = HIDTraceReader::parseLine(line);
        std::string name = record ? record->service : std::string();
        if (record && record->kind == HIDTraceRecord::Kind::Event && name.empty())
            name = record->event->type() == HIDEventType::VendorDefined ? "" : "touch";
        const bool known = record && (services.count(name) || (record->kind == HIDTraceRecord::Kind::Vanish && entries.count(name)));
        if (!record || !known) {
            std::fprintf(stderr, "hidhost: %s:%zu: %s\n", path.c_str(), number,
                         record ? ("no service \"" + name + "\"").c_str() : record.error().localizedDescription().c_str());
            printer.add("bad " + path + ":" + std::to_string(number));
            printer.flush();
            return;
        }
        double at = static_cast<double>(record->timestamp) / 1e9;
        if (!manual) {
            if (first) offset = loop.now() - at;
            at += offset;
        }
        first = false;
        moveClockTo(at);
        auto service = services.count(name) ? services[name] : nullptr;
        switch (record->kind) {
        case HIDTraceRecord::Kind::Event: {
            auto event = record->event;
            if (manual) event->setTimestamp(record->timestamp);
            else event->setTimestamp(HIDClock::now());
            event->setSenderID(service->registryID());
            for (const auto& child : event->children()) {
                child->setSenderID(service->registryID());
                child->setTimestamp(event->timestamp());
            }
            queue->sync([&] { deliver(service, event); });
            break;
        }
        case HIDTraceRecord::Kind::Register:
            printer.add("register " + name);
            KRRegistry::shared().add(entries[name]);
            queue->sync([&] { table->registerService(instance, service); });
            break;
        case HIDTraceRecord::Kind::Unregister:
            printer.add("unregister " + name);
            queue->sync([&] { table->unregisterService(instance, service); });
            break;
        case HIDTraceRecord::Kind::Vanish:
            printer.add("vanish " + name);
            KRRegistry::shared().remove(entries[name]->registryID());
            break;
        }
        settle();
    }))
        status = 1;

    // The session closes right after the last line: a trace ends its session.
    queue->sync([&] {
        table->unscheduleFromDispatchQueue(instance, queue);
        table->close(instance, session, 0);
        closed = true;
    });
    settle();
    printer.add("close");
    moveClockTo(loop.now() + 1.0);  // nothing may come after the close
    std::uint32_t count = 0;
    queue->sync([&] { count = table->release(instance); });
    printer.add("release " + std::to_string(count));
    settle();
    if (token) center.cancel(*token);
    KRRegistry::shared().setWriteObserver(nullptr);
    AggregateCounters::setRecorder(nullptr);
    AnalyticsEventService::setRecorder(nullptr);
    for (auto& [name, service] : services) service->setOutputEventHandler(nullptr);
    if (driver) driver->setPulseHandler(nullptr);
    settle();
    return status;
}
