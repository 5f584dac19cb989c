// Flashnook: the effects camera.
#include "FNCameraOption.h"
#include "FNLog.h"
#include "FlashnookApplication.h"

#include "Media/CaptureDevice.h"
#include "Photos/PhotoLibrary.h"

#include "Foundation/SignalSource.h"
#include "Foundation/UserDefaults.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/PerformanceTestRunner.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace {

void printUsage() {
    std::printf(
        "usage: Flashnook [options]\n"
        "The effects camera: a live preview through nine effects, stills into the photo library.\n\n"
        "  --run-test NAME     runs the performance test NAME after launch, prints one line per\n"
        "                      started and finished test and sub-test, and exits (0: it finished)\n"
        "  --camera N=SOURCE   camera device N (1 front, 0 back, ...) takes frames from SOURCE:\n"
        "                      test[:PATTERN] (videotestsrc), file:PATH (a clip or a still image),\n"
        "                      v4l2:/dev/videoN; 1 and 0 default to two synthetic patterns\n"
        "%s"
        "  --help              this text\n\n"
        "Without DISPLAY the window is headless. Logs go to stderr. SIGTERM leaves through the\n"
        "background path (\"Last Active Date\" is written) and exits with 0.\n",
        ui::AppHarness::usage());
}

// Takes --camera and --help out of argv; false with a message for a bad one.
bool takeOwnOptions(int& argc, char** argv, bool& help) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--run-test") {
            if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0) {
                std::fprintf(stderr, "Flashnook: --run-test needs a test name\n");
                return false;
            }
            ui::PerformanceTestRunner::shared().setRequestedTest(argv[++i]);
            continue;
        }
        if (arg == "--camera" && i + 1 < argc) {
            value = argv[++i];
        } else if (arg.starts_with("--camera=")) {
            value = arg.substr(9);
        } else {
            rest.push_back(argv[i]);
            continue;
        }
        auto camera = FNParseCameraOption(value);
        if (!camera) {
            std::fprintf(stderr, "Flashnook: %s\n", camera.error().localizedDescription().c_str());
            return false;
        }
        CaptureDevice::setSource(camera->first, camera->second);
    }
    argc = int(rest.size());
    for (int i = 0; i < argc; ++i) argv[i] = rest[std::size_t(i)];
    argv[argc] = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts (Qt, GStreamer): SIGTERM arrives as a main-loop event.
    SignalSource::blockSignals({SIGTERM});
    bool help = false;
    if (!takeOwnOptions(argc, argv, help)) return 64;
    if (help) {
        printUsage();
        return 0;
    }
    auto options = ui::AppHarness::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "Flashnook: %s\n", options.error().c_str());
        return 64;
    }
    if (argc > 1) {
        std::fprintf(stderr, "Flashnook: unknown option %s (see --help)\n", argv[1]);
        return 64;
    }
    auto harness = std::make_shared<ui::AppHarness>(*options);
    harness->apply();
    auto& app = ui::Application::initialize(argc, argv);

    auto defaults = UserDefaults::makeForUser("com.quorvin.Flashnook", PhotoLibrary::currentUserName());
    if (!defaults) {
        std::fprintf(stderr, "Flashnook: cannot open the preferences: %s\n", defaults.error().localizedDescription().c_str());
        return 70;
    }
    UserDefaults::setStandardUserDefaults(*defaults);

    auto delegate = std::make_shared<FlashnookApplication>(options->scriptPath.empty() ? nullptr : harness);
    ui::PerformanceTestRunner::shared().setExit([&app](int status) { app.terminate(status); });
    auto terminate = SignalSource::make({SIGTERM}, [&app](int) {
        fnLog().notice("SIGTERM: leaving through the background");
        app.setApplicationState(ui::ApplicationState::Background);
        app.terminate(0);
    });
    if (!terminate) {
        std::fprintf(stderr, "Flashnook: %s\n", terminate.error().localizedDescription().c_str());
        return 70;
    }
    return app.run(delegate);
}
