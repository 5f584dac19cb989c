// lockscreenhost: the lock-screen host's stand-in. Shows the lock screen
// (headless or in a window) and, above it, the lock-screen bundles that
// activation files in <run>/lockscreen ask for; follows
// "com.quorvin.lockscreen.pluginsDidChange" and publishes its pid as
// "com.quorvin.lockscreen.hostPID". One host per root.
//
//   lockscreenhost [--root DIR] [--size WxH] [--snapshot DIR] [--script FILE]
#include "Foundation/SignalSource.h"
#include "LockScreenHost.h"
#include "LockScreenHostController.h"
#include "UI/LeakSuppressions.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <signal.h>

#include <cstdio>
#include <cstring>

using namespace vorn::ui;

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: lockscreenhost [options]\n"
                 "Shows the lock screen and the lock-screen bundles (bundles/lockscreen beside this program)\n"
                 "that activation files in <root>/run/lockscreen ask for.\n"
                 "options:\n"
                 "%s"
                 "  --help            this text\n",
                 AppHarness::usage());
}

class HostDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application& app) override {
        root = std::make_shared<LockScreenHostController>();
        window = std::make_shared<Window>();
        window->setTitle("Lock Screen");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        host = std::make_shared<LockScreenHost>(root);
        if (auto started = host->start(); !started) {
            std::fprintf(stderr, "lockscreenhost: %s\n", started.error().localizedDescription().c_str());
            failed = true;
            app.terminate(1);
            return false;
        }
        return true;
    }
    void willTerminate(Application&) override {
        if (host) host->stop();
    }
    std::shared_ptr<LockScreenHostController> root;
    std::shared_ptr<Window> window;
    std::shared_ptr<LockScreenHost> host;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    auto options = AppHarness::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "lockscreenhost: %s\n", options.error().c_str());
        usage(stderr);
        return 64;
    }
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        }
        std::fprintf(stderr, "lockscreenhost: unknown option %s\n", argv[i]);
        usage(stderr);
        return 64;
    }
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [](int) { Application::shared().terminate(0); });
    if (!signals) {
        std::fprintf(stderr, "lockscreenhost: %s\n", signals.error().localizedDescription().c_str());
        return 71;
    }
    auto harness = std::make_shared<AppHarness>(*options);
    harness->apply();
    auto& app = Application::initialize(argc, argv);
    auto delegate = std::make_shared<HostDelegate>();
    app.launch(delegate);
    if (delegate->failed) return 1;
    if (auto started = harness->start(); !started) {
        std::fprintf(stderr, "lockscreenhost: cannot run the script: %s\n", started.error().localizedDescription().c_str());
        delegate->host->stop();
        return 66;
    }
    int status = app.run(delegate);
    delegate->host->stop();
    return status;
}
