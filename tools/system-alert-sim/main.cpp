// system-alert-sim: a system alert service over KIP whose recorder answers
// every alert automatically (or never), for trying BTZephrel across
// processes. Runs until SIGTERM or SIGINT.
#include "Foundation/SignalSource.h"
#include "Bluetooth/RecordingAlertService.h"
#include "Bluetooth/SystemAlertServer.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: system-alert-sim [--root DIR] [--respond approve|decline|none]\n"
    "\n"
    "Serves com.quorvin.systemalertd over KIP and answers each alert with its alternate\n"
    "button (approve, the default), its default button (decline) or not at all (none),\n"
    "printing every alert it shows. Clients trust it only if its executable holds the\n"
    "entitlement com.quorvin.systemalert.service in <root>/system/entitlements.\n";

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the run loop sees them.
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    std::string root, respond = "approve";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--respond" && i + 1 < argc) {
            respond = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (respond != "approve" && respond != "decline" && respond != "none") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!root.empty()) vorn::VornRoot::setPath(root);
    auto& loop = vorn::RunLoop::main();
    auto alerts = std::make_shared<vorn::RecordingAlertService>();
    if (respond == "approve") alerts->setAutomaticResponse(vorn::kSystemAlertAlternateResponse);
    if (respond == "decline") alerts->setAutomaticResponse(vorn::kSystemAlertDefaultResponse);
    auto server = vorn::SystemAlertServer::make(alerts);
    if (auto failed = server->resume()) {
        std::fprintf(stderr, "system-alert-sim: cannot listen: %s\n", failed->localizedDescription().c_str());
        return 1;
    }
    auto stopper = vorn::SignalSource::make({SIGTERM, SIGINT}, [&loop](int) { loop.stop(); });
    std::size_t shown = 0;
    auto report = loop.every(0.05, [&] {
        for (; shown < alerts->alerts().size(); ++shown) {
            const auto& options = alerts->alerts()[shown].options;
            std::printf("system-alert-sim: alert \"%s\" / \"%s\" answered: %s\n",
                        options.string(vorn::kSystemAlertHeaderKey).value_or("").c_str(),
                        options.string(vorn::kSystemAlertMessageKey).value_or("").c_str(), respond.c_str());
            std::fflush(stdout);
        }
    });
    std::printf("system-alert-sim: answering alerts with %s\n", respond.c_str());
    std::fflush(stdout);
    loop.run();
    report.cancel();
    return 0;
}
