// deckhallctl: read and set the simulated home-screen host's state.
#include "Deckhall/DKHardwareButtonService.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/JSON.h"
#include "Foundation/VornRoot.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: deckhallctl [--root DIR] COMMAND\n"
    "\n"
    "commands:\n"
    "  state                            the whole state, as JSON\n"
    "  scene                            the login window's scene client settings, as JSON\n"
    "  set-legibility VARIANT STYLE     wallpaper 0 (lock screen) or 1 (home screen):\n"
    "                                   style 1 or 2; posts the wallpaper-change notice\n"
    "  set-home-button-type N           the device capability (2: no home button)\n"
    "  refuse-wallpaper-switch 0|1      make wallpaper switches fail (or succeed again)\n"
    "  press home|lock single|double|long\n"
    "                                   a press of a hardware button, to the app consuming it\n";

bool number(const std::string& text, std::int64_t& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return std::fputs(kUsage, stdout), 0;
    if (args.size() >= 2 && args[0] == "--root") {
        vorn::VornRoot::setPath(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return std::fputs(kUsage, stderr), 64;
    auto& services = DKHomeScreenServices::shared();
    auto report = [](vorn::Expected<void> r) {
        if (r) return 0;
        std::printf("error %s %lld\n", r.error().domain.c_str(), static_cast<long long>(r.error().code));
        return 1;
    };
    std::int64_t a = 0, b = 0;
    if (args[0] == "state" && args.size() == 1) return std::puts(vorn::JSON::encode(vorn::Value(services.state())).c_str()), 0;
    if (args[0] == "scene" && args.size() == 1)
        return std::puts(vorn::JSON::encode(vorn::Value(services.sceneClientSettings())).c_str()), 0;
    if (args[0] == "set-legibility" && args.size() == 3 && number(args[1], a) && number(args[2], b) && (b == 1 || b == 2))
        return report(services.setWallpaperLegibilityStyle(a, b));
    if (args[0] == "set-home-button-type" && args.size() == 2 && number(args[1], a))
        return report(services.update([a](vorn::Dictionary& d) { d.set("HomeButtonType", a); }));
    if (args[0] == "refuse-wallpaper-switch" && args.size() == 2 && number(args[1], a))
        return report(services.update([a](vorn::Dictionary& d) { d.set("RefuseWallpaperSwitch", a != 0); }));
    if (args[0] == "press" && args.size() == 3 && (args[1] == "home" || args[1] == "lock"))
        if (auto press = DKHardwareButtonService::pressNamed(args[2]))
            return report(DKHardwareButtonService::postSystemPress(args[1] == "home" ? kDKButtonKindHome : kDKButtonKindLock, *press));
    std::fputs(kUsage, stderr);
    return 64;
}
