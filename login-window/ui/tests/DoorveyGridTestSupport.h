// What the grid and table screen tests share: a fresh root, the gate's
// environment over a navigation controller, a stack choice, and a window
// painted as the wallpaper's legibility asks.
#pragma once

#include "DVYNavigationController.h"
#include "DVYPopUpController.h"
#include "DVYPopUpScreens.h"
#include "DVYRosterhub.h"
#include "DVYSetupController.h"
#include "DVYContactCache.h"
#include "DVYStyle.h"
#include "DVYUserAvatarViewWithPQMonogrammer.h"
#include "DVYUIUpdateSupport.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Lobby/LYPlatformSupport.h"
#include "Foundation/VornRoot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

class DoorveyGridScreenTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop, {768, 1024}};
    std::string root;
    std::shared_ptr<DVYNavigationController> navigation;
    std::shared_ptr<vorn::ui::Window> window;
    bool newUserAllowed = true;

    void start(DVYSetupController& setup) {
        char pattern[] = "/tmp/doorvey-grid-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        DVYUIUpdateSupport::reset();
        DVYSetupController::setSharedController(&setup);
        navigation = DVYNavigationController::make();
        DVYUIUpdateSupport::Environment environment;
        environment.navigation = navigation.get();
        environment.isNewUserAbleToLogin = [this] { return newUserAllowed; };
        DVYUIUpdateSupport::sharedInstance().setEnvironment(environment);
    }
    void TearDown() override {
        DVYPopUpController::sharedInstance().setNavigationController(nullptr);
        DVYSetupController::setSharedController(nullptr);
        DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
        DVYUIUpdateSupport::reset();
        vorn::VornRoot::setPath({});
        std::filesystem::remove_all(root);
    }
    // The login service's answer to "is this an internal build", kept in the fresh root.
    static void setInternalBuild(bool internal) {
        auto defaults = vorn::UserDefaults::makeForSystem(LYPlatformSupportDefaultsDomain);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE((*defaults)->setBool(internal, LYInternalBuildDefaultsKey));
    }
    // Pop-ups (the user info pane among them) shown over the navigation.
    void installPopUps() {
        DVYPopUpController::sharedInstance().setNavigationController(navigation.get());
        DVYInstallPopUpScreens();
    }
    // A finger held on the middle of a view for a second, then lifted.
    void longPress(vorn::ui::View& target) {
        const QPoint middle(int(target.bounds().width() / 2), int(target.bounds().height() / 2));
        QTest::mousePress(target.widget(), Qt::LeftButton, {}, middle);
        ui.advanceBy(1.0);
        QTest::mouseRelease(target.widget(), Qt::LeftButton, {}, middle);
        ui.advanceBy(0.5);
    }
    // Lets every avatar under a view finish its rendering (photos first), so a PNG shows them drawn.
    void drawAvatars(vorn::ui::View& view) {
        DVYContactCache::sharedInstance().operationQueue().waitUntilAllOperationsAreFinished(10);
        loop.runUntilIdle();
        std::function<void(vorn::ui::View&)> visit = [&](vorn::ui::View& v) {
            if (auto* avatar = dynamic_cast<DVYUserAvatarViewWithPQMonogrammer*>(&v)) avatar->operationQueue().waitUntilAllOperationsAreFinished(10);
            for (const auto& child : v.subviews()) visit(*child);
        };
        visit(view);
        loop.runUntilIdle();
    }
    void showStack(const DVYScreenStack& stack) {
        window = ui.show(navigation);
        const bool dark = DVYStyle::sharedStyle().wallpaperLegibilitySettings().style == 2;
        window->setBackgroundColor(dark ? vorn::ui::Color::rgb(0.10, 0.13, 0.22) : vorn::ui::Color::rgb(0.80, 0.86, 0.92));
        navigation->setViewControllers(stack, false);
        ui.advanceBy(0.5);
    }
};
