// settingshost: the settings application's stand-in. Loads one settings pane
// bundle from its installed bundles folder and shows the bundle's principal
// class in a navigation controller, headless or in a window.
//
//   settingshost --bundle OrvelleSettings [--root DIR] [--size WxH] [--snapshot DIR] [--script FILE]
#include "Foundation/Bundle.h"
#include "Log/Log.h"
#include "Settings/SHClassRegistry.h"
#include "UI/LeakSuppressions.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace vorn::ui;

namespace {

const vorn::Logger& hostLog() {
    static const vorn::Logger logger("com.quorvin.vorn.settingshost", "Host");
    return logger;
}

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: settingshost --bundle NAME [options]\n"
                 "Shows the settings pane bundle NAME (bundles/settings/NAME.bundle beside this program).\n"
                 "options:\n"
                 "  --bundle NAME     the pane bundle to load (one plain name)\n"
                 "%s"
                 "  --help            this text\n",
                 AppHarness::usage());
}

class HostDelegate : public ApplicationDelegate {
public:
    explicit HostDelegate(std::shared_ptr<ViewController> pane) : pane_(std::move(pane)) {}
    bool didFinishLaunching(Application&) override {
        window_ = std::make_shared<Window>();
        window_->setTitle("Settings");
        window_->setRootViewController(std::make_shared<NavigationController>(pane_));
        window_->makeKeyAndVisible();
        return true;
    }

private:
    std::shared_ptr<ViewController> pane_;
    std::shared_ptr<Window> window_;
};

}  // namespace

int main(int argc, char** argv) {
    auto options = AppHarness::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "settingshost: %s\n", options.error().c_str());
        usage(stderr);
        return 64;
    }
    std::string bundleName;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--bundle") && i + 1 < argc) {
            bundleName = argv[++i];
            continue;
        }
        std::fprintf(stderr, "settingshost: unknown option %s\n", argv[i]);
        usage(stderr);
        return 64;
    }
    if (bundleName.empty()) {
        std::fprintf(stderr, "settingshost: --bundle NAME is required\n");
        usage(stderr);
        return 64;
    }
    auto harness = std::make_shared<AppHarness>(*options);
    harness->apply();
    auto& app = Application::initialize(argc, argv);

    auto bundle = vorn::Bundle::load(vorn::Bundle::installedBundlesFolder("settings"), bundleName);
    if (!bundle) {
        std::fprintf(stderr, "settingshost: %s\n", bundle.error().localizedDescription().c_str());
        hostLog().error("Cannot load the pane bundle %{public}s: %{public}@", bundleName, bundle.error());
        return 69;
    }
    auto pane = SHClassRegistry::shared().makeController(bundle->principalClass());
    if (!pane) {
        std::fprintf(stderr, "settingshost: the bundle %s does not provide its principal class %s\n", bundleName.c_str(),
                     bundle->principalClass().c_str());
        return 69;
    }
    hostLog().notice("Showing %{public}s from %{public}s", bundle->principalClass(), bundleName);
    auto delegate = std::make_shared<HostDelegate>(pane);
    app.launch(delegate);
    if (auto started = harness->start(); !started) {
        std::fprintf(stderr, "settingshost: cannot run the script: %s\n", started.error().localizedDescription().c_str());
        return 66;
    }
    return app.run(delegate);
}
