// The test mode's answers (DVYTestSupport) given to the window's process,
// each through its own seam, by the start-up code and only in test mode:
//
//   if (auto test = DVYTestSupport::setupTestEnvironmentIfNeeded(...)) {
//       DVYTestEnvironment::applyToPlatform(*test, *services);
//       source = DVYTestEnvironment::configurationSource(*test, [&] { return delegate; });
//   }
//
// Main thread.
#pragma once

#include "AppDelegate.h"
#include "DVYPlatformServices_Vorn.h"
#include "DVYTestSupport.h"
#include "UI/Window.h"

#include <functional>
#include <memory>

class DVYTestEnvironment {
public:
    // How much faster view animations run in a fast launch.
    static constexpr double kFastLaunchAnimationSpeed = 100;

    // The recent users, the platform's home-button type, the home button's
    // single press and the managed footnote and asset tag.
    static void applyToPlatform(const DVYTestSupport& test, DVYPlatformServices_Vorn& services);
    // The roster source for AppDelegate::make; in the assign-student case each
    // answer also asks the delegate, after the display's next commit, to
    // choose the assigned student with the test's password.
    static DVYClassRosterController::Source configurationSource(const DVYTestSupport& test,
                                                                std::function<std::shared_ptr<AppDelegate>()> delegate);
    // A fast launch's activation: the animations run 100 times faster from the
    // first one on; true (relaunch the window) for every one but the first.
    static bool fastLaunchActivation(bool& activatedBefore);
    // The fast relaunch's teardown: the window's views and root go, the window
    // is dropped, and every resettable singleton is reset.
    static void cleanUpEverything(std::shared_ptr<vorn::ui::Window>& window);
};
