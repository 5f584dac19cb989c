// lockscreen-ctl: shows and dismisses the teacher's lock screen as pupild's
// lock operation does, through OrvelleKit's lock-screen monitor in this
// process (whose id is the lock's "pupildPID"), for demos and tests until
// pupild locks the device itself.
#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "OrvelleKit/OVKLockScreenHost.h"
#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const char* kUsage =
    "usage: lockscreen-ctl [--root DIR] show LABEL [PASSCODE]\n"
    "       lockscreen-ctl [--root DIR] dismiss\n"
    "\n"
    "  show LABEL [PASSCODE]  has the lock-screen host show the teacher's lock with LABEL and,\n"
    "                         for a four-digit PASSCODE, the keypad that ends it (\"-\" reads the\n"
    "                         passcode from the first line of stdin, away from the process list);\n"
    "                         this process stands for pupild: its id is the lock's \"pupildPID\".\n"
    "                         Prints each change of orvelleLockScreenVisible and exits once the\n"
    "                         lock is dismissed; SIGTERM or SIGINT dismisses it first.\n"
    "  dismiss                takes the teacher's lock away, as pupild does when the lock ends.\n"
    "\n"
    "The root is --root, else $VORN_ROOT, else $XDG_DATA_HOME/vorn.\n"
    "Exit status: 0 done, 1 the lock could not be shown or dismissed, 2 bad usage.\n";

void progress(const std::string& line) {
    std::fprintf(stdout, "lockscreen-ctl: %s\n", line.c_str());
    std::fflush(stdout);
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "lockscreen-ctl: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int dismiss() {
    bool wasShown = fileExists(OVKLockScreenHost::pluginFilePath(OVKLockScreenPluginBundle));
    if (auto dismissed = OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor().dismissOrvelleLockScreen(); !dismissed) {
        std::fprintf(stderr, "lockscreen-ctl: cannot dismiss the lock: %s\n", dismissed.error().localizedDescription().c_str());
        return 1;
    }
    progress(wasShown ? "dismissed the lock" : "no lock was shown");
    return 0;
}

int show(const std::string& label, const std::string& passcode) {
    RunLoop& loop = RunLoop::main();
    bool done = false;
    auto finishIfEnded = [&] {
        if (done || OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor().isEnabled()) return;
        done = true;
        progress("the lock was dismissed");
        loop.stop();
    };
    // Before anything starts a thread: the signals are blocked for every thread.
    auto signals = SignalSource::make({SIGTERM, SIGINT}, [&](int) {
        (void)OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor().dismissOrvelleLockScreen();
        finishIfEnded();
    });
    if (!signals) {
        std::fprintf(stderr, "lockscreen-ctl: %s\n", signals.error().localizedDescription().c_str());
        return 1;
    }
    auto& monitor = OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor();
    auto& center = SystemNotificationCenter::shared();
    auto host = OVKLockScreenHost::platformHost();

    static int kVisibleContext;
    monitor.orvelleLockScreenVisible.addObserver(&kVisibleContext, ObservingOptions::New, [&](const auto& change) {
        progress(std::string("orvelleLockScreenVisible ") + (change.newValue.value_or(false) ? "YES" : "NO"));
        finishIfEnded();
    });
    std::vector<SystemNotificationCenter::Token> tokens;
    // The lock taken away by someone else (lockscreen-ctl dismiss, or the plug-in itself when it cannot watch us).
    auto changed = center.registerObserver(OVKLockScreenPluginsDidChangeNotification, nullptr, [&](const SystemNotification&) {
        if (monitor.isEnabled() && !fileExists(OVKLockScreenHost::pluginFilePath(OVKLockScreenPluginBundle)))
            (void)monitor.dismissOrvelleLockScreen();
        finishIfEnded();
    });
    if (changed) tokens.push_back(*changed);

    if (auto shown = monitor.displayOrvelleLockScreenWithLabel(label, passcode); !shown) {
        std::fprintf(stderr, "lockscreen-ctl: cannot show the lock: %s\n", shown.error().localizedDescription().c_str());
        return 1;
    }
    // Registered after the monitor's own, so these run once it has taken or turned down a notice.
    for (const char* name : {OVKLockScreenPluginDidAppearNotification, OVKLockScreenPluginWantsDismissalNotification}) {
        auto token = center.registerObserver(name, nullptr, [&, name](const SystemNotification& n) {
            auto hostPID = host->hostProcessIdentifier();
            if (!hostPID || n.senderProcessIdentifier != *hostPID)
                progress(std::string("ignored ") + name + " from process " + std::to_string(n.senderProcessIdentifier) +
                         ", which is not the lock-screen host");
        });
        if (token) tokens.push_back(*token);
    }
    progress("showing the lock as pupild, process " + std::to_string(::getpid()));
    loop.run();
    for (auto token : tokens) center.cancel(token);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() >= 2 && args[0] == "--root") {
        VornRoot::setPath(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usageError("no command given");
    if (args[0] == "dismiss") {
        if (args.size() != 1) return usageError("dismiss takes no arguments");
        return dismiss();
    }
    if (args[0] == "show") {
        if (args.size() < 2 || args.size() > 3) return usageError("show takes LABEL and an optional PASSCODE");
        std::string passcode = args.size() == 3 ? args[2] : std::string();
        if (passcode == "-" && !std::getline(std::cin, passcode)) return usageError("no passcode on stdin");
        return show(args[1], passcode);
    }
    return usageError("unknown command " + args[0]);
}
