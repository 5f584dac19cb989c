// device-state: reads and changes the simulated device state of a root
// (<root>/system/Library/DeviceServices/State.plist), for demos, tests and
// operators. `set` writes the file atomically under its lock and then posts
// each changed key's system-wide name, as the platform's services would.
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSMediaRemote.h"
#include "Foundation/JSON.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kPasscodeSetKey = "PasscodeSet";

void printUsage(FILE* out) {
    std::fputs("usage: device-state [--root DIR] get [KEY...]\n"
               "       device-state [--root DIR] set KEY=JSON [KEY=JSON...]\n"
               "       device-state [--root DIR] route-status ROUTE-UID STATUS\n"
               "\n"
               "get prints the state (or the keys asked for) as one JSON object; set merges the\n"
               "values (JSON null removes a key) and posts each changed key's notification.\n"
               "Keys: HomeScreenLocked, ScreenBlanked, DeviceOrientation, InterfaceOrientation,\n"
               "MainScreenScale, MainScreenWidth, MainScreenHeight, Model, SerialNumber,\n"
               "BuildVersion, SystemVersion, InstalledApplications, SceneLayout, Volume, Routes,\n"
               "PickedRoute, NowPlaying, NarrixRunning, and PasscodeSet (kept by the\n"
               "managed-configuration state).\n"
               "route-status reports a Streva receiver's status as the receiver would (-1 unknown,\n"
               "0 OK, 1/2 password needed or wrong, 3 busy, 4 out of range, 5 failed).\n"
               "Example: device-state set HomeScreenLocked=true Volume=0.4\n"
               "         device-state set 'NowPlaying={\"BundleIdentifier\": \"com.quorvin.music\", \"PlaybackState\": \"playing\"}'\n",
               out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (argument == "--root" && i + 1 < argc) vorn::VornRoot::setPath(argv[++i]);
        else args.push_back(argument);
    }
    if (args.empty()) {
        printUsage(stderr);
        return 64;
    }
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    if (args[0] == "get") {
        auto state = vorn::DSDeviceState::read();
        state.set(kPasscodeSetKey, vorn::MCProfileConnection::sharedConnection().isPasscodeSet());
        vorn::Dictionary shown;
        if (args.size() == 1) shown = state;
        for (std::size_t i = 1; i < args.size(); ++i)
            shown.set(args[i], state.find(args[i]) ? *state.find(args[i]) : vorn::Value());
        std::printf("%s\n", vorn::JSON::encode(vorn::Value(shown)).c_str());
        return 0;
    }
    if (args[0] == "route-status") {
        std::int64_t status = 0;
        std::size_t used = 0;
        bool number = args.size() == 3 && !args[1].empty();
        if (number) {
            try {
                status = std::stoll(args[2], &used);
            } catch (const std::exception&) {
                number = false;
            }
        }
        if (!number || used != args[2].size()) {
            std::fprintf(stderr, "device-state: route-status takes a route UID and an integer status\n");
            return 64;
        }
        return vorn::DSMediaRemote::postRouteStatus(args[1], status) ? 0 : 1;
    }
    if (args[0] != "set" || args.size() < 2) {
        printUsage(stderr);
        return 64;
    }
    vorn::Dictionary changes;
    std::optional<bool> passcode;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto equals = args[i].find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "device-state: expected KEY=JSON, got '%s'\n", args[i].c_str());
            return 64;
        }
        auto key = args[i].substr(0, equals);
        auto value = vorn::JSON::parse(args[i].substr(equals + 1));
        if (!value) {
            std::fprintf(stderr, "device-state: %s: %s\n", key.c_str(), value.error().description().c_str());
            return 64;
        }
        if (key == kPasscodeSetKey) {
            if (!value->asBool()) {
                std::fprintf(stderr, "device-state: PasscodeSet takes true or false\n");
                return 64;
            }
            passcode = *value->asBool();
            continue;
        }
        changes.set(key, *value);
    }
    if (!changes.empty())
        if (auto updated = vorn::DSDeviceState::update(changes); !updated) {
            std::fprintf(stderr, "device-state: %s\n", updated.error().description().c_str());
            return 1;
        }
    if (passcode) {
        if (auto set = vorn::MCProfileConnection::sharedConnection().setPasscodeSet(*passcode); !set) {
            std::fprintf(stderr, "device-state: %s\n", set.error().description().c_str());
            return 1;
        }
        (void)vorn::SystemNotificationCenter::shared().post(MCPasscodeChangedNotificationName);
    }
    return 0;
}
