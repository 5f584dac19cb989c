// qap-accessory-sim: a simulated QAP accessory service over KIP, for trying
// BTZephrel across processes. It serves the accessories of a scenario file,
// announces them with the pairing launch event, and runs until SIGTERM or
// SIGINT.
#include "Foundation/SignalSource.h"
#include "Bluetooth/SimulatedAccessoryServer.h"
#include "Bluetooth/SimulationScenario.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPLaunchEvents.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: qap-accessory-sim [--root DIR] --scenario FILE [--no-launch-event]\n"
    "\n"
    "Serves the accessories of the scenario property list (its \"Accessories\") as the\n"
    "accessory service com.quorvin.qap.accessoryd over KIP, and posts the pairing launch\n"
    "event for them. Clients trust it only if its executable holds the entitlement\n"
    "com.quorvin.qap.accessory-service in <root>/system/entitlements. Stops on SIGTERM/SIGINT.\n";

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the run loop sees them.
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    std::string root, scenarioPath;
    bool launchEvent = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--scenario" && i + 1 < argc) {
            scenarioPath = argv[++i];
        } else if (arg == "--no-launch-event") {
            launchEvent = false;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (scenarioPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!root.empty()) vorn::VornRoot::setPath(root);
    auto scenario = vorn::SimulationScenario::load(scenarioPath);
    if (!scenario) {
        std::fprintf(stderr, "qap-accessory-sim: %s\n", scenario.error().localizedDescription().c_str());
        return 2;
    }
    auto& loop = vorn::RunLoop::main();
    auto server = vorn::SimulatedAccessoryServer::make(scenario->accessories);
    if (auto failed = server->resume()) {
        std::fprintf(stderr, "qap-accessory-sim: cannot listen: %s\n", failed->localizedDescription().c_str());
        return 1;
    }
    if (launchEvent) {
        if (auto failed = vorn::KIPLaunchEvents::post(vorn::kKIPNotificationMatchingStream,
                                                      {{vorn::kKIPLaunchEventNameKey, vorn::QAPAppBTPairingLaunchNotification}})) {
            std::fprintf(stderr, "qap-accessory-sim: cannot post the launch event: %s\n", failed->localizedDescription().c_str());
        }
    }
    auto stopper = vorn::SignalSource::make({SIGTERM, SIGINT}, [&loop](int) { loop.stop(); });
    std::printf("qap-accessory-sim: serving %zu accessories\n", scenario->accessories->QAPAppConnectedAccessories().size());
    std::fflush(stdout);
    loop.run();
    return 0;
}
