// lobbyd: the simulated login service. The login window checks in on the
// privileged service; clients' calls are passed to it.
#include "Accounts/AccountAuthentication.h"
#include "Accounts/AccountService.h"
#include "Foundation/CommandLine.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/VornRoot.h"
#include "Lobby/LYLobbyService.h"
#include "Lobby/LobbyKit.h"
#include "Log/Log.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: lobbyd [--root DIR]\n"
                 "\n"
                 "The simulated login service. The login window checks in on the KIP service\n"
                 "%s (it must hold %s); clients holding %s\n"
                 "call %s, and each call is passed to the checked-in window.\n"
                 "Recent users are kept in DIR/system/Library/Lobby/RecentUsers.plist.\n"
                 "It also hosts the simulated account server on %s (accounts in\n"
                 "DIR/system/Library/Accounts, set up with lobbyctl accounts).\n"
                 "\n"
                 "options:\n"
                 "  --root DIR   the folder all state lives under (default: $VORN_ROOT, else\n"
                 "               $XDG_DATA_HOME/vorn, else ~/.local/share/vorn)\n"
                 "  --help       this text\n"
                 "\n"
                 "SIGTERM or SIGINT ends it with status 0.\n",
                 LYLobbyDaemonDoorveyServiceName, LYDoorveyEntitlement, LYClientEntitlement, LYLobbyDaemonServiceName, vorn::kAccountServiceName);
}

}  // namespace

int main(int argc, char** argv) {
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    if (auto status = vorn::parseRootOnlyCommandLine(argc, argv, "lobbyd", printUsage)) return *status;
    static const vorn::Logger log("com.quorvin.lobbyd", "Default");
    auto service = LYLobbyService::make();
    if (auto error = service->resume()) {
        log.error("Cannot serve: %@", *error);
        return 1;
    }
    auto accounts = vorn::AccountService::make();
    if (auto error = accounts->resume()) {
        log.error("Cannot serve accounts: %@", *error);
        return 1;
    }
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [&service, &accounts](int) {
        accounts->invalidate();
        service->invalidate();
        std::exit(0);
    });
    if (!signals) log.error("No signal source: %@", signals.error());
    log.notice("lobbyd started on %{public}@", vorn::VornRoot::path());
    vorn::RunLoop::main().run();
    return 0;
}
