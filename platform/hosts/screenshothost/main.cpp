// screenshothost: OrvelleKit's screenshot service as its own process.
#include "ScreenshotService.h"

#include "Foundation/CommandLine.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKScreenshotService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: screenshothost [--root DIR]\n"
                 "\n"
                 "OrvelleKit's screenshot service on the KIP service %s: screenshots scaled to\n"
                 "fit the asked size (PNG), the date, and installed applications with icons. Only\n"
                 "peers holding %s are served; clients trust it only when\n"
                 "this executable holds %s.\n"
                 "\n"
                 "Frames: with DISPLAY set, the X screen; else the simulated display, the PNG file\n"
                 "the device state's \"DisplayImage\" names, else a test pattern of MainScreenWidth x\n"
                 "MainScreenHeight pixels with a frame counter.\n"
                 "\n"
                 "options:\n"
                 "  --root DIR   the folder all state lives under (default: $VORN_ROOT, else\n"
                 "               $XDG_DATA_HOME/vorn, else ~/.local/share/vorn)\n"
                 "  --help       this text\n"
                 "\n"
                 "SIGTERM or SIGINT ends it with status 0.\n",
                 OVKScreenshotServiceBundleIdentifier, kOVKScreenshotServiceAccessEntitlement, kOVKScreenshotServiceEntitlement);
}

}  // namespace

int main(int argc, char** argv) {
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    if (auto status = vorn::parseRootOnlyCommandLine(argc, argv, "screenshothost", printUsage)) return *status;
    static const vorn::Logger log("com.quorvin.orvelle", "ScreenshotService");
    auto service = vorn::screenshot::ScreenshotService::make();
    if (auto error = service->resume()) {
        log.error("Cannot serve %{public}@: %@", std::string(OVKScreenshotServiceBundleIdentifier), *error);
        return 1;
    }
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [&service](int) {
        service->invalidate();
        std::exit(0);
    });
    if (!signals) log.error("No signal source: %@", signals.error());
    std::printf("screenshothost: serving %s from %s\n", OVKScreenshotServiceBundleIdentifier, service->source().c_str());
    std::fflush(stdout);
    vorn::RunLoop::main().run();
    return 0;
}
