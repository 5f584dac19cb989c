// lockscreenhost: the lock-screen host's stand-in. Shows the lock screen
// (headless or in a window) and, above it, the lock-screen bundles that
// activation files in <run>/lockscreen ask for; follows
// "com.quorvin.lockscreen.pluginsDidChange" and publishes its pid as
// "com.quorvin.lockscreen.hostPID". One host per root.
//
//   lockscreenhost [--root DIR] [--size WxH] [--snapshot DIR] [--script FILE] [--type PASSCODE]
//
// Lines on stdin (and --type) are typed into the shown lock's keypad.
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "LockScreenHost.h"
#include "LockScreenHostController.h"
#include "UI/LeakSuppressions.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
                 "  --type PASSCODE   types PASSCODE into the keypad of the first lock that shows one\n"
                 "                    (lines on stdin are typed too, away from the process list)\n"
                 "  --help            this text\n"
                 "Prints one line per change: running as PID, showing B, lock \"LABEL\", keypad|no keypad,\n"
                 "typed into B, released B, refused B: reason, cannot show B: reason.\n",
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

// Each line read from stdin goes to the host's keypad. A terminal is read only
// by the foreground process (a background read would stop the host).
class StdinTyping {
public:
    explicit StdinTyping(std::weak_ptr<LockScreenHost> host) : host_(std::move(host)) {
        if (::isatty(0) && ::tcgetpgrp(0) != ::getpgrp()) return;
        watch_ = vorn::RunLoop::main().watch(0, vorn::WatchEvents::Readable, [this](vorn::WatchEvents) { read(); });
    }
    ~StdinTyping() {
        watch_.cancel();
        std::fill(line_.begin(), line_.end(), '\0');
    }

private:
    void read() {
        char buffer[256];
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            watch_.cancel();  // end of input
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                if (line_.size() < 64) line_ += buffer[i];
                continue;
            }
            if (auto host = host_.lock()) host->type(line_);
            std::fill(line_.begin(), line_.end(), '\0');
            line_.clear();
        }
        std::fill(buffer, buffer + sizeof buffer, '\0');
    }
    std::weak_ptr<LockScreenHost> host_;
    vorn::WatchHandle watch_;
    std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
    auto options = AppHarness::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "lockscreenhost: %s\n", options.error().c_str());
        usage(stderr);
        return 64;
    }
    std::string typed;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--type") && i + 1 < argc) {
            typed = argv[++i];
            continue;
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
    if (!typed.empty()) delegate->host->type(typed);
    StdinTyping stdinTyping(delegate->host);
    if (auto started = harness->start(); !started) {
        std::fprintf(stderr, "lockscreenhost: cannot run the script: %s\n", started.error().localizedDescription().c_str());
        delegate->host->stop();
        return 66;
    }
    int status = app.run(delegate);
    delegate->host->stop();
    return status;
}
