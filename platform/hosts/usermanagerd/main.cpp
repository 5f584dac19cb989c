// usermanagerd: the simulated multi-user manager as a process.
#include "Foundation/CommandLine.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Users/UMUserManager.h"
#include "Users/UMUserManagerDaemon.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: usermanagerd [--root DIR]\n"
                 "\n"
                 "The simulated multi-user manager: keeps the device's users in\n"
                 "DIR/system/Library/UserManagement/State.plist and takes the login window's\n"
                 "changes on the KIP service %s from peers holding\n"
                 "%s. Passwords are checked with PAM (pam_pwdfile over the\n"
                 "yescrypt hashes in DIR/system/etc/vorn-passwd, mode 0600); wrong ones lead to\n"
                 "back-off (error 6) and lock-out (error 4). The waits are the system setting\n"
                 "PasscodeBackOffIntervals (seconds) of the domain com.quorvin.usermanager.\n"
                 "It must itself hold %s to reach stakeholders.\n"
                 "\n"
                 "options:\n"
                 "  --root DIR   the folder all state lives under\n"
                 "  --help       this text\n",
                 vorn::kUMUserManagerServiceName, vorn::kUMLoginWindowEntitlement, "com.quorvin.usermanager.manager");
}

}  // namespace

int main(int argc, char** argv) {
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    if (auto status = vorn::parseRootOnlyCommandLine(argc, argv, "usermanagerd", printUsage)) return *status;
    static const vorn::Logger log("com.quorvin.usermanager", "Manager");
    std::vector<double> intervals = vorn::UMPasscodeBackOff::defaultIntervals();
    if (auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.usermanager"))
        if (auto configured = (*defaults)->arrayForKey("PasscodeBackOffIntervals")) {
            intervals.clear();
            for (const auto& v : *configured)
                if (v.isNumber() && v.doubleValue() >= 0) intervals.push_back(v.doubleValue());
        }
    auto state = std::make_shared<vorn::UMUserManagerState>(vorn::UMUserManagerState::defaultPath());
    auto daemon = vorn::UMUserManagerDaemon::make(state, nullptr, intervals);
    if (auto error = daemon->resume()) {
        log.error("Cannot serve: %@", *error);
        return 1;
    }
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [&daemon](int) {
        daemon->invalidate();
        std::exit(0);
    });
    if (!signals) log.error("No signal source: %@", signals.error());
    log.notice("usermanagerd started on %{public}@", vorn::VornRoot::path());
    vorn::RunLoop::main().run();
    return 0;
}
