// Doorvey: the login window of a shared Vessa.
#include "AppDelegate.h"
#include "DVYHeadlessNavigationHost.h"
#include "DVYLog.h"
#include "DVYPlatformServices_Vorn.h"
#include "DVYStyle.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kUsage =
    "usage: Doorvey [--root DIR] [--size WxH]\n"
    "\n"
    "The login window of a shared device: shows the classes and students pupild\n"
    "reports, checks in with the login service (lobbyd) and serves its calls, and\n"
    "logs students in through the user manager (usermanagerd).\n"
    "\n"
    "options:\n"
    "  --root DIR    the folder all state lives under\n"
    "  --size WxH    the main screen in points (default 768x1024; wider than 834\n"
    "                in its shorter side is an XL device)\n"
    "  --help        this text\n"
    "\n"
    "Its roster cache is DIR/system/Containers/com.quorvin.Doorvey/Library/Doorvey/\n"
    "Roster/ClassRoster.plist. SIGTERM or SIGINT ends it with status 0.\n";

}  // namespace

int main(int argc, char** argv) {
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    double width = 768, height = 1024;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--root" && i + 1 < argc) {
            vorn::VornRoot::setPath(argv[++i]);
        } else if (argument == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lfx%lf", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "Doorvey: --size takes WxH, for example 768x1024\n");
                return 64;
            }
        } else {
            std::fprintf(stderr, "Doorvey: unknown argument '%s'\n\n%s", argument.c_str(), kUsage);
            return 64;
        }
    }
    DVYStyle::setMainScreenSize(width, height);
    if (auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.Doorvey"))
        vorn::UserDefaults::setStandardUserDefaults(*defaults);

    DVYHeadlessNavigationHost navigation;
    auto services = std::make_shared<DVYPlatformServices_Vorn>();
    auto delegate = AppDelegate::make(services, &navigation);
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [](int) { std::exit(0); });
    if (!signals) DVYLog().error("No signal source: %@", signals.error());
    delegate->didFinishLaunching();
    DVYLog().notice("Doorvey started on %{public}@ (%gx%g)", vorn::VornRoot::path(), width, height);
    vorn::RunLoop::main().run();
    return 0;
}
