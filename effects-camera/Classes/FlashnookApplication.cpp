#include "FlashnookApplication.h"

#include "FNController.h"
#include "FNLog.h"

#include "Photos/PhotoLibrary.h"
#include "UI/Screen.h"

using namespace vorn;

const std::shared_ptr<ui::Window>& FlashnookApplication::mainWindow() {
    if (!window_) {
        window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window_->setTitle("Flashnook");
    }
    return window_;
}

bool FlashnookApplication::didFinishLaunching(ui::Application&) {
    PhotoLibrary::setMultithreadedAccessAssertionsEnabled(true);
    controller_ = FNController::make();
    auto& window = mainWindow();
    window->setRootViewController(controller_);
    controller_->view()->setNeedsLayout();
    window->makeKeyAndVisible();
    controller_->applicationDidFinishLaunching();
    fnLog().info("Flashnook launched");
    if (harness_)
        if (auto started = harness_->start(); !started)
            fnLog().error("Cannot run the script: %{public}@", started.error().localizedDescription());
    return true;
}

void FlashnookApplication::didEnterBackground(ui::Application&) {
    if (controller_) controller_->applicationDidEnterBackground();
}

void FlashnookApplication::willEnterForeground(ui::Application&) {
    if (controller_) controller_->applicationWillEnterForeground();
}

void FlashnookApplication::prepareForDefaultImageSnapshot() {
    if (controller_) controller_->prepareForDefaultImageSnapshot();
}
