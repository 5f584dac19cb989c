// The application object: makes the window and the one main controller at
// launch and passes the life cycle on to it. It also drives the performance
// tests (`Flashnook --run-test NAME`): six tests of its own, started through
// the platform runner, and the animation delegate through which the effects
// view and the main controller report the animations those tests time.
#pragma once

#include "FNEffectsView.h"

#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Button.h"
#include "UI/PerformanceTestRunner.h"
#include "UI/Window.h"

#include "Foundation/NotificationCenter.h"

#include <functional>
#include <memory>
#include <string>

class FNController;

inline constexpr const char* FNPerformanceAnimationTestCompletedNotification = "FNPerformanceAnimationTestCompletedNotification";

class FlashnookApplication : public vorn::ui::ApplicationDelegate,
                             public vorn::ui::PerformanceTestHost,
                             public FNEffectsViewAnimationObserver,
                             public std::enable_shared_from_this<FlashnookApplication> {
public:
    static constexpr double kStepDelay = 2;
    static constexpr std::size_t kScrollShelfPhotos = 40;
    static constexpr int kScrollIterations = 5;
    static constexpr int kMaximumFruitlessPictures = 10;

    explicit FlashnookApplication(std::shared_ptr<vorn::ui::AppHarness> harness = nullptr) : harness_(std::move(harness)) {}
    ~FlashnookApplication() override;

    // The running application (none before launch).
    static std::shared_ptr<FlashnookApplication> shared();
    // The shared application while a test runs, none otherwise.
    static std::shared_ptr<FlashnookApplication> testingAnimationDelegate();
    static void notifyAnimationTestCompletedIfNecessary();
    static std::shared_ptr<vorn::ui::Button> dummyButton();

    bool didFinishLaunching(vorn::ui::Application& app) override;
    void didEnterBackground(vorn::ui::Application& app) override;
    void willEnterForeground(vorn::ui::Application& app) override;

    const std::shared_ptr<vorn::ui::Window>& mainWindow();
    const std::shared_ptr<FNController>& rootViewController() const { return controller_; }
    void prepareForDefaultImageSnapshot();
    const std::string& currentTestName() const { return currentTestName_; }
    void setCurrentTestName(std::string name) { currentTestName_ = std::move(name); }
    bool isRunningTest() const { return !currentTestName_.empty(); }

    // Performance tests.
    bool runTest(const std::string& name, const vorn::Dictionary& options) override;
    std::string extendLaunchTest() override { return "curtainOpened"; }
    void finishedTest(const std::string& name, const vorn::Dictionary& extraResults = {});
    bool currentTestRequestsShelfSuppression() const;
    void startedAnimationTest(const std::string& name, std::function<void()> cleanupBlock = {});
    void animationDidStart() override;
    void animationDidStop() override;
    void ensureEffectsView(FNEffectsView& view, int mode);
    void ensureMinimumShelfAssetCount(std::size_t count, std::function<void()> then);
    // Which of the six tests a name runs (the first substring it holds), empty for none.
    static std::string testForName(const std::string& name);

private:
    void after(double seconds, std::function<void()> step);
    void ensureMinimumShelfAssetCountTry(std::size_t count, std::function<void()> then, std::size_t lastCount, int fruitless);

    std::shared_ptr<vorn::ui::AppHarness> harness_;
    std::shared_ptr<vorn::ui::Window> window_;
    std::shared_ptr<FNController> controller_;
    std::string currentTestName_;
    vorn::NotificationCenter::ObserverToken animationTestObserver_;
    std::vector<vorn::TimerHandle> steps_;
};
