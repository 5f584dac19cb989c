// hidhost: an event host for one HID service filter. It loads the plug-in,
// asks it to match a described service, creates the filter, hands it a queue,
// a dispatcher and a cancel handler, and replays digitizer frames from trace
// files (one JSON object per line) through it, printing every event the
// filter hands on ("out"), dispatches ("dispatch") or drops ("drop").
#include "Foundation/DispatchQueue.h"
#include "Foundation/Value.h"
#include "HID/HIDEventService.h"
#include "HID/HIDPlugin.h"
#include "HID/HIDTraceReader.h"
#include "Log/Log.h"
#include "SessionHost.h"
#include "TraceFiles.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

std::atomic<bool> gInternalBuild{false};

const char* kUsage =
    "usage: hidhost --filter PLUGIN.so [options] TRACE...\n"
    "       hidhost --session-filter PLUGIN.so [options] TRACE...   (see --session-filter X --help)\n"
    "\n"
    "Loads a HID service-filter plug-in, matches it against a keyboard-cover\n"
    "touch service (or the one described with --service), and replays the\n"
    "digitizer frames of each TRACE file (one JSON object per line; '-' reads\n"
    "standard input) through the filter. Prints one line per event:\n"
    "  out <event>        what the filter hands on for a frame\n"
    "  dispatch <event>   what the filter sends to the event system on its own\n"
    "  drop t=<ticks>     a frame the filter dropped\n"
    "\n"
    "options:\n"
    "  --filter PATH          the plug-in shared object (required)\n"
    "  --class NAME           its principal class (default: the file name without .so);\n"
    "                         the plug-in exports NAMEFactory\n"
    "  --service FILE         the service's properties as a JSON object, e.g.\n"
    "                         {\"RegistryID\": 4096, \"DeviceUsagePairs\": [{\"DeviceUsagePage\": 13,\n"
    "                          \"DeviceUsage\": 5}], \"SurfaceDimensions\": {\"Width\": 6553600, \"Height\": 3276800}}\n"
    "  --width-mm N, --height-mm N\n"
    "                         surface size of the built-in cover service (default 100 x 50)\n"
    "  --set KEY=VALUE        set a filter property before the replay (VALUE: true, false,\n"
    "                         a number or JSON), e.g. --set TapToClickEnabled=true\n"
    "  --get KEY              print a filter property after the replay\n"
    "  --internal-build       answer the \"InternalBuild\" capability with true (verbose log)\n"
    "  --quiet                print only the events, not the filter's log\n"
    "  --help                 this text\n"
    "\n"
    "exit status: 0 replayed; 1 the plug-in cannot be loaded, does not match or makes no\n"
    "filter, or a trace cannot be read; 2 bad usage.\n";

Value fromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return Value(j.get<bool>());
    if (j.is_number_integer()) return Value(j.get<long long>());
    if (j.is_number()) return Value(j.get<double>());
    if (j.is_string()) return Value(j.get<std::string>());
    if (j.is_array()) {
        Array a;
        for (const auto& e : j) a.push_back(fromJson(e));
        return Value(std::move(a));
    }
    if (j.is_object()) {
        Dictionary d;
        for (auto it = j.begin(); it != j.end(); ++it) d.set(it.key(), fromJson(it.value()));
        return Value(std::move(d));
    }
    return Value();
}

Dictionary coverService(double widthMM, double heightMM) {
    auto fixed = [](double mm) { return Value(static_cast<long long>(mm * 65536.0)); };
    return Dictionary{
        {"DeviceUsagePairs",
         Value(Array{makeUsagePair(13, 5), makeUsagePair(13, 34), makeUsagePair(1, 6)})},
        {"PrimaryUsagePage", Value(13)},
        {"PrimaryUsage", Value(5)},
        {"Product", Value("Keyboard Cover")},
        {"SurfaceDimensions", Value(Dictionary{{"Width", fixed(widthMM)}, {"Height", fixed(heightMM)}})},
    };
}

class PrintingDispatcher : public HIDEventDispatcher {
public:
    void dispatchEvent(std::shared_ptr<HIDEvent> event) override {
        if (event) std::printf("dispatch %s\n", event->description().c_str());
    }
};

struct Options {
    std::string filterPath, className, servicePath;
    double widthMM = 100, heightMM = 50;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> gets, traces;
    bool internalBuild = false, quiet = false;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "hidhost: %s\n(see hidhost --help)\n", message.c_str());
    return 2;
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text && out > 0 && out < 10000;
}

}  // namespace

// The device-capability query the plug-ins look up at run time.
extern "C" __attribute__((visibility("default"))) int vorn_device_capability_bool(const char* name, int* answer) {
    if (!name || !answer || std::strcmp(name, "InternalBuild") != 0) return 0;
    *answer = gInternalBuild.load() ? 1 : 0;
    return 1;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--session-filter") == 0) return runSessionHost(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* { return i + 1 < argc ? argv[++i] : (std::fprintf(stderr, "hidhost: %s needs a value\n", what), nullptr); };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--filter") {
            const char* v = next("--filter");
            if (!v) return 2;
            o.filterPath = v;
        } else if (a == "--class") {
            const char* v = next("--class");
            if (!v) return 2;
            o.className = v;
        } else if (a == "--service") {
            const char* v = next("--service");
            if (!v) return 2;
            o.servicePath = v;
        } else if (a == "--width-mm" || a == "--height-mm") {
            const char* v = next(a.c_str());
            if (!v) return 2;
            if (!parseNumber(v, a == "--width-mm" ? o.widthMM : o.heightMM))
                return usageError(a + " needs a size in millimetres");
        } else if (a == "--set") {
            const char* v = next("--set");
            if (!v) return 2;
            std::string kv = v;
            auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) return usageError("--set needs KEY=VALUE");
            o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--get") {
            const char* v = next("--get");
            if (!v) return 2;
            o.gets.push_back(v);
        } else if (a == "--internal-build") {
            o.internalBuild = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usageError("unknown option " + a);
        } else {
            o.traces.push_back(a);
        }
    }
    if (o.filterPath.empty()) return usageError("--filter is required");
    if (o.className.empty()) {
        std::string base = o.filterPath.substr(o.filterPath.find_last_of('/') + 1);
        if (base.rfind("lib", 0) == 0) base = base.substr(3);
        o.className = base.substr(0, base.find('.'));
    }
    gInternalBuild = o.internalBuild;
    LogSystem::setStderrEnabled(!o.quiet);
    // A plug-in links the log in privately; the environment quiets its copy too.
    if (o.quiet) ::setenv("VORN_LOG_STDERR", "0", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Dictionary properties = coverService(o.widthMM, o.heightMM);
    std::uint64_t registryID = 0x100000A11;
    if (!o.servicePath.empty()) {
        std::ifstream in(o.servicePath);
        std::stringstream text;
        text << in.rdbuf();
        auto j = nlohmann::json::parse(text.str(), nullptr, false);
        if (!in || j.is_discarded() || !j.is_object()) {
            std::fprintf(stderr, "hidhost: %s is not a JSON object\n", o.servicePath.c_str());
            return 1;
        }
        Value v = fromJson(j);
        properties = *v.asDictionary();
        registryID = static_cast<std::uint64_t>(properties.integer("RegistryID") > 0 ? properties.integer("RegistryID")
                                                                                      : 0x100000A11);
    }
    auto service = HIDEventService::make(registryID, properties);

    auto plugin = HIDPlugin::load(o.filterPath);
    if (!plugin) {
        std::fprintf(stderr, "hidhost: %s\n", plugin.error().localizedDescription().c_str());
        return 1;
    }
    auto filterClass = (*plugin)->serviceFilterClass(o.className);
    if (!filterClass) {
        std::fprintf(stderr, "hidhost: %s\n", filterClass.error().localizedDescription().c_str());
        return 1;
    }
    std::int64_t score = 0;
    const bool matched = (*filterClass)->matchService(service, Dictionary{}, &score);
    std::printf("match %s score %lld\n", matched ? "YES" : "NO", static_cast<long long>(score));
    if (!matched) return 1;

    auto queue = DispatchQueue::makeSerial("com.quorvin.hidhost.service");
    std::shared_ptr<HIDServiceFilter> filter;
    queue->sync([&] { filter = (*filterClass)->create(service); });
    if (!filter) {
        std::fprintf(stderr, "hidhost: %s made no filter for the service\n", o.className.c_str());
        return 1;
    }
    auto dispatcher = std::make_shared<PrintingDispatcher>();
    std::atomic<bool> cancelled{false};
    auto client = HIDConnection::make("hidhost", static_cast<int>(::getpid()));
    int status = 0;
    queue->sync([&] {
        filter->setDispatchQueue(queue);
        filter->setEventDispatcher(dispatcher);
        filter->setCancelHandler([&cancelled] { cancelled = true; });
        filter->activate();
        filter->clientNotification(client, true);
        for (const auto& [key, text] : o.sets) {
            auto j = nlohmann::json::parse(text, nullptr, false);
            Value value = j.is_discarded() ? Value(text) : fromJson(j);
            bool took = filter->setProperty(value, key, client);
            std::printf("set %s = %s: %s\n", key.c_str(), value.description().c_str(), took ? "YES" : "NO");
        }
    });

    const bool readAll = forEachTraceLine(o.traces, [&](const std::string& path, std::size_t number, const std::string& line) {
        auto frame = HIDTraceReader::parseFrame(line);
        if (!frame) {
            std::fprintf(stderr, "hidhost: %s:%zu: %s\n", path.c_str(), number,
                         frame.error().localizedDescription().c_str());
            std::printf("bad %s:%zu\n", path.c_str(), number);
            return;
        }
        (*frame)->setSenderID(service->registryID());
        for (const auto& child : (*frame)->children()) child->setSenderID(service->registryID());
        queue->sync([&] {
            const std::uint64_t t = (*frame)->timestamp();
            auto out = filter->filterEvent(*frame);
            if (out) std::printf("out %s\n", out->description().c_str());
            else std::printf("drop t=%llu\n", static_cast<unsigned long long>(t));
        });
    });
    if (!readAll) status = 1;

    queue->sync([&] {
        for (const std::string& key : o.gets)
            std::printf("get %s = %s\n", key.c_str(), filter->propertyForKey(key, client).description().c_str());
        filter->clientNotification(client, false);
        filter->cancel();
    });
    queue->drain();
    std::printf("cancelled %s\n", cancelled ? "YES" : "NO");
    queue->sync([&] { filter.reset(); });
    return status;
}
