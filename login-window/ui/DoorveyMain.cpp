// Doorvey: the login window of a shared Vessa, in a window of the UI toolkit.
#include "AppDelegate.h"
#include "DVYAuthenticationController.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYLoginFlowServices_Vorn.h"
#include "DVYNavigationController.h"
#include "DVYContactCache.h"
#include "Deckhall/DKAttentionAwarenessClient.h"
#include "DVYHardwareButtonKeys.h"
#include "DVYImageCache.h"
#include "DVYPersistentImageCache.h"
#include "DVYPopUpController.h"
#include "DVYPopUpScreens.h"
#include "DVYRandomImageAssignment.h"
#include "DVYWiFiManager.h"
#include "DVYPlatformServices_Vorn.h"
#include "DVYRosterhub.h"
#include "DVYSignInController.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "DVYWindowScreens.h"
#include "DVYTestEnvironment.h"
#include "DVYUserSwitchTestOngoingIndicatorController.h"
#include "Foundation/SignalSource.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kAbout =
    "usage: Doorvey [--root DIR] [--size WxH] [--snapshot DIR] [--script FILE] [Testing]\n"
    "\n"
    "The login window of a shared device: shows the classes and students pupild\n"
    "reports, checks in with the login service (lobbyd) and serves its calls, and\n"
    "logs students in through the user manager (usermanagerd). Headless without\n"
    "DISPLAY, an X11 window with it. A main screen wider than 834 points in its\n"
    "shorter side is an XL device. F1 is the home button, F2 the lock button.\n"
    "On an internal build, the argument Testing turns on the test mode, whose\n"
    "test case and switches come from the environment (TestCase,\n"
    "ClassConfigurationInfo, RecentUserInfo, ...).\n"
    "\n";

// The one window: shown above the lock screen, as a secure window.
class DVYSecureWindow final : public vorn::ui::Window {
public:
    static bool isSecure() { return true; }
};

// Any touch, click or key in the window counts as the user's attention.
class DVYInputActivityFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
        case QEvent::Wheel: DKAttentionAwarenessClient::noteUserInput(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

class DoorveyApplicationDelegate final : public vorn::ui::ApplicationDelegate {
public:
    DoorveyApplicationDelegate(std::shared_ptr<vorn::ui::AppHarness> harness, std::vector<std::string> arguments)
        : harness_(std::move(harness)), arguments_(std::move(arguments)) {}
    bool didFinishLaunching(vorn::ui::Application&) override {
        DVYSetupController::setSharedController(&setup_);
        if (QCoreApplication::instance()) {
            // The filter installed last sees an event first: a button key is still the user's attention.
            QCoreApplication::instance()->installEventFilter(&buttonKeys_);
            QCoreApplication::instance()->installEventFilter(&inputActivity_);
        }
        auto services = std::make_shared<DVYPlatformServices_Vorn>();
        // Every build: in a student's session every controller of the process shows while locked.
        vorn::ui::ViewController::setShowsEveryControllerWhileLocked(AppDelegate::shouldShowEveryScreenWhileLocked(services->currentUser()));
        // Nothing of the test mode exists unless this is an internal build started with "Testing".
        test_ = DVYTestSupport::setupTestEnvironmentIfNeeded(services->isInternalBuild(), arguments_, DVYTestSupport::processEnvironment(),
                                                             vorn::UserDefaults::standardUserDefaults().get());
        DVYClassRosterController::Source source;
        if (test_) {
            DVYTestEnvironment::applyToPlatform(*test_, *services);
            source = DVYTestEnvironment::configurationSource(*test_, [this] { return delegate_; });
        }
        buildWindow();
        DVYInstallPopUpScreens();
        DVYWiFiManager::setWiFiPickerPresenter([] { DVYPopUpController::sharedInstance().showPopUp(0, nullptr, nullptr); });
        DVYLoginFlowServices_Vorn::setGettingReadyScreenFactory([](const vorn::UMUser& user, bool temporary) -> DVYScreen {
            auto screen = std::make_shared<DVYGettingReadyViewController>();
            screen->setUser(user);
            screen->setIsTemporarySession(temporary);
            return screen;
        });
        AppDelegate::setLoggingOutScreenFactory([]() -> DVYScreen {
            auto screen = std::make_shared<DVYGettingReadyViewController>();
            screen->setTitleType(1);
            return screen;
        });
        DVYPlatformServices_Vorn::setImageServices({
            [] { DVYImageCache::sharedInstance().clearAllCaches(); },
            [] { DVYContactCache::sharedInstance().clearGroupAndGuestImageContact(); },
            [](const LYUserArray& users) {
                auto cache = DVYPersistentImageCache::sharedCache();
                cache->cancelAllPendingImageFetchOperations();
                cache->fetchImagesAsyncForUsers(users);
            },
            [](const LYUserArray& users) { DVYRandomImageAssignment::sharedInstance()->assignImagesRandomlyToUsers(users); },
        });
        DVYRosterhub::sharedInstance().setHooks({[] { DVYContactCache::sharedInstance().deleteContactCache(); },
                                                 DVYRosterhub::defaultHooks().setDataFromClassConfiguration});
        delegate_ = AppDelegate::make(services, navigation_.get(), nullptr, std::move(source));
        delegate_->setTestSupport(test_);
        delegate_->setTestPresenters(testPresenters());
        delegate_->didFinishLaunching();
        if (auto started = harness_->start(); !started) DVYLog().error("Cannot run the script: %@", started.error());
        return true;
    }
    // Test mode's fast launch: every activation but the first builds the window anew; animations run 100 times faster.
    void didBecomeActive(vorn::ui::Application&) override {
        if (!test_ || !test_->fastLaunch() || !DVYTestEnvironment::fastLaunchActivation(activatedBefore_)) return;
        std::shared_ptr<vorn::ui::Window> window = std::move(window_);
        DVYTestEnvironment::cleanUpEverything(window);
        buildWindow();
        delegate_->reinitializeLoginWindow(navigation_.get());
    }

private:
    void buildWindow() {
        window_ = std::make_shared<DVYSecureWindow>();
        // The window itself is clear; with no lock screen drawn behind it on
        // this platform, a plain wallpaper of the legibility's kind stands in.
        window_->setBackgroundColor(DVYStandInWallpaperColor(DVYStyle::sharedStyle()));
        window_->setTitle("Doorvey");
        navigation_ = DVYNavigationController::make();
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        // The login flow pushes its getting-ready screen and alerts on the window's navigation.
        DVYAuthenticationController::sharedController().setNavigationController(navigation_);
        DVYSignInController::sharedController().setNavigationController(navigation_.get());
        DVYPopUpController::sharedInstance().setNavigationController(navigation_.get());
    }
    // The user-switch test's done screen and banner (the login service asks for them on internal builds only).
    AppDelegate::TestPresenters testPresenters() {
        AppDelegate::TestPresenters presenters;
        presenters.presentDoneScreen = [] { DVYPopUpController::sharedInstance().showPopUp(3, nullptr, nullptr); };
        presenters.showOngoingIndicator = [this](std::function<void()> cancel) {
            DVYUserSwitchTestOngoingIndicatorController::presentWithCancelAction(indicator_, std::move(cancel), window_);
        };
        presenters.hideOngoingIndicator = [this] {
            if (indicator_) indicator_->hide();
        };
        return presenters;
    }

    std::shared_ptr<vorn::ui::AppHarness> harness_;
    std::vector<std::string> arguments_;
    std::shared_ptr<const DVYTestSupport> test_;
    bool activatedBefore_ = false;
    DVYWindowSetupController setup_;
    std::shared_ptr<DVYSecureWindow> window_;
    std::shared_ptr<DVYNavigationController> navigation_;
    std::shared_ptr<AppDelegate> delegate_;
    std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController> indicator_;
    DVYInputActivityFilter inputActivity_;
    DVYHardwareButtonKeys buttonKeys_;
};

}  // namespace

int main(int argc, char** argv) {
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kAbout, stdout);
            std::fputs(vorn::ui::AppHarness::usage(), stdout);
            return 0;
        }
    // "Testing" is the test mode's argument (it counts on internal builds only); the harness never sees it.
    std::vector<std::string> arguments(argv, argv + argc);
    argc = int(std::remove_if(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "Testing") == 0; }) - argv);
    argv[argc] = nullptr;
    auto options = vorn::ui::AppHarness::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "Doorvey: %s\n\n%s%s", options.error().c_str(), kAbout, vorn::ui::AppHarness::usage());
        return 64;
    }
    if (argc > 1) {
        std::fprintf(stderr, "Doorvey: unknown argument '%s'\n", argv[1]);
        return 64;
    }
    auto harness = std::make_shared<vorn::ui::AppHarness>(*options);
    harness->apply();
    DVYStyle::setMainScreenSize(options->size.width, options->size.height);
    auto& app = vorn::ui::Application::initialize(argc, argv);
    // The toolkit's views and the window's own screens read as the window's texts do.
    app.setLayoutDirectionForLocalizations(DVYLocalizations());
    DVYInstallFontMetrics();
    if (auto defaults = vorn::UserDefaults::makeForSystem("com.quorvin.Doorvey")) vorn::UserDefaults::setStandardUserDefaults(*defaults);
    auto signals = vorn::SignalSource::make({SIGTERM, SIGINT}, [](int) { std::exit(0); });
    if (!signals) DVYLog().error("No signal source: %@", signals.error());
    DVYLog().notice("Doorvey starting on %{public}@ (%gx%g)", vorn::VornRoot::path(), options->size.width, options->size.height);
    return app.run(std::make_shared<DoorveyApplicationDelegate>(harness, std::move(arguments)));
}
