#include "FlashnookApplication.h"

#include "FNController.h"
#include "FNLog.h"

#include "Photos/PhotoLibrary.h"
#include "UI/Screen.h"

#include "Foundation/UserDefaults.h"

#include <cmath>

using namespace vorn;
using namespace vorn::ui;

namespace {
std::weak_ptr<FlashnookApplication> gShared;
}

FlashnookApplication::~FlashnookApplication() {
    NotificationCenter::defaultCenter().removeObserver(animationTestObserver_);
    for (auto& step : steps_) step.cancel();
}

std::shared_ptr<FlashnookApplication> FlashnookApplication::shared() { return gShared.lock(); }

std::shared_ptr<FlashnookApplication> FlashnookApplication::testingAnimationDelegate() {
    auto app = shared();
    return app && app->isRunningTest() ? app : nullptr;
}

const std::shared_ptr<ui::Window>& FlashnookApplication::mainWindow() {
    if (!window_) {
        window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window_->setTitle("Flashnook");
    }
    return window_;
}

bool FlashnookApplication::didFinishLaunching(ui::Application&) {
    gShared = weak_from_this();
    auto& runner = PerformanceTestRunner::shared();
    if (runner.isRunningTest())
        if (auto defaults = UserDefaults::standardUserDefaults()) {
            // Every test starts from the registered defaults.
            for (auto& [key, value] : defaults->dictionaryRepresentation()) defaults->removeObjectForKey(key);
        }
    PhotoLibrary::setMultithreadedAccessAssertionsEnabled(true);
    controller_ = FNController::make();
    auto& window = mainWindow();
    window->setRootViewController(controller_);
    controller_->view()->setNeedsLayout();
    window->makeKeyAndVisible();
    controller_->applicationDidFinishLaunching();
    fnLog().info("Flashnook launched");
    runner.setHost(std::static_pointer_cast<PerformanceTestHost>(shared_from_this()));
    runner.applicationDidLaunch();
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

// --- performance tests -------------------------------------------------------------

std::string FlashnookApplication::testForName(const std::string& name) {
    for (const char* test : {"SwitchCamera", "PresentSingleEffect", "PresentEffectGrid", "ScrollShelf", "RotateSingleEffect",
                             "RotateSelectedImage"})
        if (name.find(test) != std::string::npos) return test;
    return {};
}

void FlashnookApplication::after(double seconds, std::function<void()> step) {
    std::weak_ptr<FlashnookApplication> weak = weak_from_this();
    steps_.push_back(RunLoop::main().after(seconds, [weak, step = std::move(step)] {
        if (weak.lock()) step();
    }));
}

std::shared_ptr<Button> FlashnookApplication::dummyButton() {
    static const std::shared_ptr<Button> button = std::make_shared<Button>();
    return button;
}

bool FlashnookApplication::runTest(const std::string& name, const Dictionary&) {
    auto& runner = PerformanceTestRunner::shared();
    std::string test = testForName(name);
    if (test.empty() || !controller_) {
        currentTestName_.clear();
        return false;
    }
    currentTestName_ = name;
    auto c = controller_;
    auto effects = c->effectsController()->effectsView();
    effects->setAnimationObserver(std::static_pointer_cast<FNEffectsViewAnimationObserver>(shared_from_this()));
    std::weak_ptr<FlashnookApplication> weak = weak_from_this();
    if (test == "SwitchCamera") {
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        c->hideShelf(false);
        after(kStepDelay, [this, c, name] {
            startedAnimationTest(name);
            c->toggleCamera();
        });
    } else if (test == "PresentSingleEffect") {
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        after(kStepDelay, [this, c, effects, name] {
            ensureEffectsView(*effects, FNEffectsView::kGridMode);
            after(kStepDelay, [this, c, name] {
                startedAnimationTest(name);
                c->toggleEffectsMode();
            });
        });
    } else if (test == "PresentEffectGrid") {
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        c->hideShelf(false);
        after(kStepDelay, [this, c, name] {
            startedAnimationTest(name);
            c->toggleEffectsMode();
        });
    } else if (test == "ScrollShelf") {
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        ensureMinimumShelfAssetCount(kScrollShelfPhotos, [this, c, name] {
            if (!c->isShelfVisible()) c->showShelf(false);
            after(kStepDelay, [this, c, name] {
                currentTestName_ = name;
                double delta = std::floor(Screen::main().bounds().width());
                PerformanceTestRunner::shared().performScrollTest(*c->photoShelf(), name, kScrollIterations, delta, 1,
                                                                  [this](const std::string& test) { finishedTest(test); });
            });
        });
    } else if (test == "RotateSingleEffect") {
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        runner.rotateIfNeeded(InterfaceOrientation::Portrait);
        after(kStepDelay, [this, name] {
            startedAnimationTest(name);
            PerformanceTestRunner::shared().rotateIfNeeded(InterfaceOrientation::LandscapeRight);
        });
    } else {  // RotateSelectedImage
        ensureEffectsView(*effects, FNEffectsView::kSingleEffectMode);
        runner.rotateIfNeeded(InterfaceOrientation::Portrait);
        ensureMinimumShelfAssetCount(1, [this, c, name] {
            c->selectFirstShelfAsset();
            after(kStepDelay, [this, c, name] {
                startedAnimationTest(name, [c] { c->hideShelf(false); });
                PerformanceTestRunner::shared().rotateIfNeeded(InterfaceOrientation::LandscapeRight);
            });
        });
    }
    return true;
}

void FlashnookApplication::ensureEffectsView(FNEffectsView& view, int mode) {
    if (mode == FNEffectsView::kSingleEffectMode) {
        if (view.mode() != FNEffectsView::kSingleEffectMode) view.ppt_simulateEffectLayerTap("Thermal");
        controller_->setCurrentMode(FNController::kCaptureMode, false);
    } else if (mode == FNEffectsView::kGridMode) {
        if (view.mode() != FNEffectsView::kGridMode) controller_->toggleEffectsMode();
    }
}

void FlashnookApplication::ensureMinimumShelfAssetCount(std::size_t count, std::function<void()> then) {
    ensureMinimumShelfAssetCountTry(count, std::move(then), controller_->shelfAssetCount(), 0);
}

void FlashnookApplication::ensureMinimumShelfAssetCountTry(std::size_t count, std::function<void()> then, std::size_t lastCount,
                                                          int fruitless) {
    std::size_t now = controller_->shelfAssetCount();
    if (now >= count) {
        then();
        return;
    }
    // Pictures that never reach the library would have this ask for ever: ten in a row without one end the test.
    if (now > lastCount) fruitless = 0;
    if (fruitless >= kMaximumFruitlessPictures) {
        std::string name = currentTestName_;
        fnLog().error("%{public}s: the library did not grow after %d pictures", name.c_str(), kMaximumFruitlessPictures);
        currentTestName_.clear();
        PerformanceTestRunner::shared().failedTest(name, "the photo library did not grow");
        return;
    }
    controller_->effectsController()->takePicture(dummyButton()->isEnabled());
    after(kStepDelay, [this, count, then = std::move(then), now, fruitless] {
        ensureMinimumShelfAssetCountTry(count, then, now, fruitless + 1);
    });
}

void FlashnookApplication::startedAnimationTest(const std::string& name, std::function<void()> cleanupBlock) {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(animationTestObserver_);
    std::weak_ptr<FlashnookApplication> weak = weak_from_this();
    animationTestObserver_ = center.addObserver(FNPerformanceAnimationTestCompletedNotification, nullptr,
                                                [weak, name, cleanupBlock](const Notification&) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    s->finishedTest(name);
                                                    s->currentTestName_.clear();
                                                    NotificationCenter::defaultCenter().removeObserver(s->animationTestObserver_);
                                                    PerformanceTestRunner::shared().rotateIfNeeded(InterfaceOrientation::Portrait);
                                                    if (cleanupBlock) cleanupBlock();
                                                });
    PerformanceTestRunner::shared().startedTest(name);
}

void FlashnookApplication::animationDidStart() {
    if (isRunningTest()) PerformanceTestRunner::shared().startedSubTest("animation", currentTestName_);
}

void FlashnookApplication::animationDidStop() {
    if (isRunningTest()) PerformanceTestRunner::shared().finishedSubTest("animation", currentTestName_);
    notifyAnimationTestCompletedIfNecessary();
}

void FlashnookApplication::notifyAnimationTestCompletedIfNecessary() {
    if (testingAnimationDelegate()) NotificationCenter::defaultCenter().post(FNPerformanceAnimationTestCompletedNotification);
}

bool FlashnookApplication::currentTestRequestsShelfSuppression() const {
    return !currentTestName_.empty() && currentTestName_.find("Shelf") == std::string::npos;
}

void FlashnookApplication::finishedTest(const std::string& name, const Dictionary& extraResults) {
    auto& runner = PerformanceTestRunner::shared();
    bool hideShelf = name != runner.launchTestName() && isRunningTest() && !currentTestRequestsShelfSuppression();
    runner.finishedTest(name, extraResults);
    currentTestName_.clear();
    if (hideShelf && controller_) controller_->hideShelf(false);
}
