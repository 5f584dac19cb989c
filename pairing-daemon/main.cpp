// BTZephrel: pairs an accessory attached through the accessory service with
// the Bluetooth LE stack, after the user approves, and remembers the pairing.
#include "BTZephrelDaemon.h"
#include "PairedAccessoryStore.h"
#include "UserDefaultsDomain.h"

#include "Bluetooth/KIPAccessoryService.h"
#include "SystemAlerts/KIPSystemAlertService.h"
#include "Bluetooth/SimulationScenario.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPLaunchEvents.h"
#include "KIP/KIPServiceManager.h"
#include "KIP/KIPTransaction.h"
#include "Log/Log.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

constexpr const char* kUsage =
    "usage: BTZephrel [--root DIR] [--simulate SCENARIO | --bluetooth-bus ADDRESS] [--accessory-service NAME]\n"
    "                 [--alert-service NAME] [--launch-event NAME]... [--print-paired]\n"
    "\n"
    "Pairs accessories that offer Bluetooth pairing through the accessory service, after\n"
    "the user approves, and keeps the list of paired accessories. The service manager\n"
    "starts it with a launch event; it exits when no accessory is left to pair.\n"
    "\n"
    "  --root DIR            the root of all state (default $VORN_ROOT)\n"
    "  --simulate SCENARIO   use the simulated Bluetooth stack, accessories and alert\n"
    "                        responder described by the property list SCENARIO\n"
    "  --bluetooth-bus ADDRESS  the D-Bus address where BlueZ is (default: the system bus;\n"
    "                        \"none\": no Bluetooth)\n"
    "  --accessory-service NAME  use the accessory service NAME over KIP (default with no\n"
    "                        --simulate: com.quorvin.qap.accessoryd); it must hold the entitlement\n"
    "                        com.quorvin.qap.accessory-service\n"
    "  --alert-service NAME  show alerts through the system alert service NAME over KIP (default\n"
    "                        with no --simulate: com.quorvin.systemalertd); it must hold the\n"
    "                        entitlement com.quorvin.systemalert.service\n"
    "  --launch-event NAME   post the launch event NAME to the daemon's launch event stream\n"
    "                        before it starts (the pairing event is com.quorvin.qap.BTPairingLaunch)\n"
    "  --print-paired        print the stored paired accessories and exit\n"
    "  --help                this text\n"
    "\n"
    "Exit status: 0 when done or when Bluetooth is unsupported or unauthorised, 1 when the\n"
    "device does not support accessory pairing, 2 for a usage or scenario error.\n";

struct Options {
    std::string root;
    std::string scenario;
    std::string bluetoothBus;
    std::string accessoryService;
    std::string alertService;
    std::vector<std::string> launchEvents;
    bool printPaired = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--root") {
            if (!value(options.root)) return std::nullopt;
        } else if (arg == "--simulate") {
            if (!value(options.scenario)) return std::nullopt;
        } else if (arg == "--bluetooth-bus") {
            if (!value(options.bluetoothBus)) return std::nullopt;
        } else if (arg == "--accessory-service") {
            if (!value(options.accessoryService)) return std::nullopt;
        } else if (arg == "--alert-service") {
            if (!value(options.alertService)) return std::nullopt;
        } else if (arg == "--launch-event") {
            std::string name;
            if (!value(name)) return std::nullopt;
            options.launchEvents.push_back(name);
        } else if (arg == "--print-paired") {
            options.printPaired = true;
        } else {
            std::fprintf(stderr, "BTZephrel: unknown argument %s\n", arg.c_str());
            return std::nullopt;
        }
    }
    return options;
}

std::string hexOf(const vorn::Data& data) {
    std::string out;
    char hex[3];
    for (auto b : data) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        out += hex;
    }
    return out;
}

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "Vessa";
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!options->root.empty()) vorn::VornRoot::setPath(options->root);

    auto env = std::make_shared<BTZephrelEnvironment>();
    env->store = PairedAccessoryStore::make(UserDefaultsDomain::containerDomain(kBTZephrelBundleIdentifier),
                                            UserDefaultsDomain::legacyDomain(kBTZephrelBundleIdentifier));
    if (options->printPaired) {
        env->store->migrate();
        for (const vorn::Value& item : env->store->pairedAccessories()) {
            const vorn::Dictionary& entry = *item.asDictionary();
            std::printf("accessory %s paired with peripheral %s\n",
                        hexOf(*entry.data(kPairedAccessoryRemoteIdentifierKey)).c_str(),
                        entry.string(kPairedAccessoryLocalIdentifierKey)->c_str());
        }
        return 0;
    }

    if (!options->scenario.empty()) {
        auto scenario = vorn::SimulationScenario::load(options->scenario);
        if (!scenario) {
            std::fprintf(stderr, "BTZephrel: cannot load scenario %s: %s\n", options->scenario.c_str(),
                         scenario.error().localizedDescription().c_str());
            return 2;
        }
        env->bluetooth = scenario->bluetooth;
        env->accessories = scenario->accessories;
        env->alerts = scenario->alerts;
    } else {
        env->bluetooth = vorn::BluetoothStack::makeDefault(options->bluetoothBus);
        if (options->accessoryService.empty()) options->accessoryService = vorn::kQAPAccessoryServiceName;
        if (options->alertService.empty()) options->alertService = vorn::kSystemAlertServiceName;
    }
    std::shared_ptr<vorn::KIPAccessoryService> remoteAccessories;
    if (!options->accessoryService.empty()) {
        remoteAccessories = vorn::KIPAccessoryService::make(options->accessoryService);
        env->accessories = remoteAccessories;
    }
    std::shared_ptr<vorn::KIPSystemAlertService> remoteAlerts;
    if (!options->alertService.empty()) {
        remoteAlerts = vorn::KIPSystemAlertService::make(options->alertService);
        env->alerts = remoteAlerts;
    }

    // Device capabilities and the daemon's own defaults.
    auto capabilities = vorn::UserDefaults::makeForSystem("com.quorvin.devicecapabilities");
    auto defaults = vorn::UserDefaults::makeForSystem(kBTZephrelBundleIdentifier);
    std::shared_ptr<vorn::UserDefaults> caps = capabilities ? *capabilities : nullptr;
    std::shared_ptr<vorn::UserDefaults> own = defaults ? *defaults : nullptr;
    if (caps) caps->registerDefaults({{"AccessoryBluetoothPairing", true}, {"DeviceName", hostName()}, {"DeviceClassNumber", -1}});
    env->supportsAccessoryPairing = [caps] { return caps && caps->boolForKey("AccessoryBluetoothPairing"); };
    env->deviceName = [caps] { return caps ? caps->stringForKey("DeviceName").value_or("Vessa") : std::string("Vessa"); };
    env->deviceClassNumber = [caps] { return caps ? static_cast<long>(caps->integerForKey("DeviceClassNumber")) : -1L; };

    // The service manager's side: keep-alive transactions, the idle exit and exits at once.
    int status = 0;
    auto& loop = vorn::RunLoop::main();
    env->beginTransaction = [](const std::string& name) {
        return std::shared_ptr<void>(std::make_shared<vorn::KIPTransaction>(name));
    };
    auto idleExit = [&loop] {
        loop.post([&loop] {
            if (vorn::KIPTransaction::count() == 0) loop.stop();
        });
    };
    env->requestCleanExit = idleExit;
    vorn::KIPTransaction::setIdleHandler(idleExit);
    env->exitProcess = [&status, &loop](int code) {
        status = code;
        loop.stop();
    };
    env->trace = [](std::uint32_t code, std::uint64_t argument) {
        log().debug("trace 0x%x %llu", static_cast<unsigned>(code), static_cast<unsigned long long>(argument));
    };

    BTZephrelDaemon daemon(env);
    daemon.start([own] {
        if (!own) return false;
        (void)own->synchronize();
        return own->boolForKey("EnableSignposts");
    });
    for (const auto& name : options->launchEvents) {
        if (auto failed = vorn::KIPLaunchEvents::post(vorn::kKIPNotificationMatchingStream, {{vorn::kKIPLaunchEventNameKey, name}})) {
            std::fprintf(stderr, "BTZephrel: cannot post launch event %s: %s\n", name.c_str(),
                         failed->localizedDescription().c_str());
            return 2;
        }
    }
    // Launch events are taken once the accessory service has answered (or failed to).
    auto listen = [&daemon, &status, &loop] {
        if (auto failed = vorn::KIPLaunchEvents::setHandler(vorn::kKIPNotificationMatchingStream, nullptr,
                                                            [&daemon](const vorn::Dictionary& event) { daemon.handleLaunchEvent(event); })) {
            log().error("Cannot listen for launch events: %{public}@", *failed);
            status = 2;
            loop.stop();
            return;
        }
        vorn::KIPServiceManager::notifyReady();
    };
    // Both services must have answered (or failed to) first.
    auto waiting = std::make_shared<int>((remoteAccessories ? 1 : 0) + (remoteAlerts ? 1 : 0));
    auto answered = [waiting, listen](std::optional<vorn::Error>) {
        if (--*waiting == 0) listen();
    };
    if (remoteAccessories) remoteAccessories->checkIn(answered);
    if (remoteAlerts) remoteAlerts->checkIn(answered);
    if (*waiting == 0) listen();
    loop.run();
    vorn::KIPLaunchEvents::removeHandler(vorn::kKIPNotificationMatchingStream);
    return status;
}
