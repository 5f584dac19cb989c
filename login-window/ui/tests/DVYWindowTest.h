// A fixture for tests of the window's screens: the manual clock, a 768 x 1024
// window on a fresh root, the window's stack choice and its navigation
// controller with the gate's environment set.
#pragma once

#include "DVYContactCache.h"
#include "DVYImageCache.h"
#include "DVYNavigationController.h"
#include "DVYSetupController.h"
#include "DVYUIStyle.h"
#include "DVYUIUpdateSupport.h"
#include "DVYWindowSetupController.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class DVYWindowTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop, {768, 1024}};
    std::string root;
    DVYWindowSetupController setup;
    std::shared_ptr<DVYNavigationController> navigation;

    void SetUp() override {
        char pattern[] = "/tmp/doorvey-window-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        DVYUIUpdateSupport::reset();
        DVYSetupController::setSharedController(&setup);
        DVYContactCache::sharedInstance().deleteContactCache();
        DVYImageCache::sharedInstance().clearAllCaches();
    }
    void TearDown() override {
        DVYSetupController::setSharedController(nullptr);
        DVYUIUpdateSupport::reset();
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    // A new navigation controller shown in the window, on the stand-in wallpaper.
    std::shared_ptr<vorn::ui::Window> showNavigation() {
        navigation = DVYNavigationController::make();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = navigation.get();
        DVYUIUpdateSupport::sharedInstance().setEnvironment(environment);
        auto window = ui.show(navigation);
        window->setBackgroundColor(DVYStandInWallpaperColor(DVYStyle::sharedStyle()));
        return window;
    }
    // That, with the stack the choice makes now.
    std::shared_ptr<vorn::ui::Window> showChosenStack() {
        auto window = showNavigation();
        navigation->setViewControllers(setup.viewControllerStack(), false);
        ui.advanceBy(0.5);
        return window;
    }
};
