// pupild: the student-side class daemon.
#include "PUPDaemon.h"
#include "PUPMeCardFollower.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPShowUserNotificationOperation.h"
#include "PUPTaskOperation.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "Foundation/CommandLine.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"

#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "SystemAlerts/KIPSystemAlertService.h"
#include "Foundation/LargeBufferAllocation.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage(FILE* out) {
    std::fputs("usage: pupild [--root DIR]\n"
               "\n"
               "The student-side class daemon: serves task sessions of local clients on the KIP\n"
               "service com.quorvin.pupild under DIR/run, and of teachers' class sessions.\n"
               "\n"
               "options:\n"
               "  --root DIR   the folder all state lives under (default: $VORN_ROOT,\n"
               "               else $XDG_DATA_HOME/vorn, else ~/.local/share/vorn)\n"
               "  --help       this text\n"
               "\n"
               "Logs go to stderr. SIGTERM ends it with status 15.\n",
               out);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that every thread leaves SIGTERM to the daemon's source.
    vorn::SignalSource::blockSignals({SIGTERM});
    vorn::keepLargeBuffersInTheHeap();  // screen frames of megabytes pass through, frame after frame
    if (auto status = vorn::parseRootOnlyCommandLine(argc, argv, "pupild", printUsage)) return *status;

    static const vorn::Logger log("com.quorvin.orvelle", "General");
    if (auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.pupild"))
        vorn::UserDefaults::setStandardUserDefaults(*defaults);
    else
        log.error("Failed to open the preferences: %{public}@", defaults.error().description());

    PUPDaemon::Options options;
    options.installSignalHandler = true;
    options.exitOnLocaleChange = true;
    options.clearStaleLocks = true;
    options.startMessaging = true;
    options.useOwnTemporaryFolder = true;
    options.userManager = vorn::UMUserManager::sharedManager();
    // The event recorder records on the device; operations read its login state.
    options.device = PUPDevice::currentDevice();
    options.loginStateSource = [] {
        auto state = PUPDevice::currentDevice()->providersByKey().at(OVKDeviceLoginStateKey)->value();
        return state.asInteger() ? std::uint64_t(*state.asInteger()) : std::uint64_t(0);
    };
    // Questions to the student go to the system alert service; its answers
    // count only when it holds the alert service's entitlement.
    auto alerts = vorn::KIPSystemAlertService::make(vorn::kSystemAlertServiceName);
    PUPShowUserNotificationOperation::setSystemAlertService(alerts);
    OVKShowOpenDialogOperation::setSystemAlertService(alerts);
    // The service may start after us or go away: check in again every 5 s while it is not trusted.
    // Each failure is logged once, until a check-in succeeds again.
    auto checkingIn = std::make_shared<bool>(false);
    auto reported = std::make_shared<bool>(false);
    auto checkIn = [alerts, checkingIn, reported] {
        if (*checkingIn || alerts->isTrusted()) return;
        *checkingIn = true;
        alerts->checkIn([checkingIn, reported](std::optional<vorn::Error> error) {
            *checkingIn = false;
            if (!error) {
                *reported = false;
                return log.info("Checked in with the system alert service");
            }
            if (*reported) return;
            *reported = true;
            log.error("Cannot reach the system alert service; questions to the student fail until it is back: %{public}@",
                      error->description());
        });
    };
    checkIn();
    auto alertCheckIn = vorn::RunLoop::main().every(5.0, checkIn);
    auto daemon = PUPDaemon::make(std::move(options));
    PUPDaemon::setSharedDaemon(daemon);
    // The Me card follow-up: a change of the owner's contact card reaches the courses that follow it.
    auto meCardFollower = std::make_shared<PUPMeCardFollower>(daemon->configurationManager());
    meCardFollower->startWatching();
    log.info("pupild started on %{public}@", vorn::VornRoot::path());
    daemon->run();
    alertCheckIn.cancel();
    return 0;
}
