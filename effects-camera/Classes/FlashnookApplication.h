// The application object: makes the window and the one main controller at
// launch and passes the life cycle on to it.
#pragma once

#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <memory>
#include <string>

class FNController;

class FlashnookApplication : public vorn::ui::ApplicationDelegate {
public:
    explicit FlashnookApplication(std::shared_ptr<vorn::ui::AppHarness> harness = nullptr) : harness_(std::move(harness)) {}

    bool didFinishLaunching(vorn::ui::Application& app) override;
    void didEnterBackground(vorn::ui::Application& app) override;
    void willEnterForeground(vorn::ui::Application& app) override;

    const std::shared_ptr<vorn::ui::Window>& mainWindow();
    const std::shared_ptr<FNController>& rootViewController() const { return controller_; }
    void prepareForDefaultImageSnapshot();
    const std::string& currentTestName() const { return currentTestName_; }
    void setCurrentTestName(std::string name) { currentTestName_ = std::move(name); }

private:
    std::shared_ptr<vorn::ui::AppHarness> harness_;
    std::shared_ptr<vorn::ui::Window> window_;
    std::shared_ptr<FNController> controller_;
    std::string currentTestName_;
};
