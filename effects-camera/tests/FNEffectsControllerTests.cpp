#include "FNEffectsController.h"

#include "Media/CaptureDevice.h"
#include "Photos/PhotoLibrary.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "UI/Application.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

struct DelegateRecorder : FNEffectsControllerDelegate {
    std::vector<std::string> calls;
    std::vector<bool> canTakePhotoOnWill;
    void effectsControllerWillChangeMode(FNEffectsController& c) override {
        calls.push_back("will");
        canTakePhotoOnWill.push_back(c.canTakePhoto());
    }
    void effectsControllerDidChangeMode(FNEffectsController&) override { calls.push_back("did"); }
    void effectsControllerDidStartPreview(FNEffectsController&) override { calls.push_back("preview"); }
    void effectsControllerCaptureSessionDidStartRunning() override { calls.push_back("start"); }
    void effectsControllerCaptureSessionDidStopRunning() override { calls.push_back("stop"); }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

struct FNEffectsControllerTest : ::testing::Test {
    TestRunLoop loop;
    ui::UITestEnvironment ui{loop};
    fs::path root = fs::temp_directory_path() / ("fn-effects-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<DelegateRecorder> delegate = std::make_shared<DelegateRecorder>();
    std::shared_ptr<FNEffectsController> controller;

    void SetUp() override {
        fs::remove_all(root);
        VornRoot::setPath(root.string());
        PhotoLibrary::resetSharedPhotoLibrary();
        CaptureDevice::resetToDefaults();
        UserDefaults::setStandardUserDefaults(*UserDefaults::make("com.quorvin.Flashnook", (root / "prefs").string()));
        controller = FNEffectsController::make();
        controller->setDelegate(delegate);
        ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
    }
    void TearDown() override {
        controller->cameraController()->invalidate();
        controller.reset();
        UserDefaults::setStandardUserDefaults(nullptr);
        PhotoLibrary::resetSharedPhotoLibrary();
        VornRoot::setPath("");
        fs::remove_all(root);
    }
    std::shared_ptr<SampleBuffer> frame() { return std::make_shared<SampleBuffer>(*PixelBuffer::make(8, 8), 0.0); }
    void deliver() {
        controller->effectsPreviewVideoDataOutputDidOutputSampleBuffer(frame());
        loop.runUntilIdle();
    }
    void switchAndSettle() {
        controller->toggleCamera();
        ASSERT_TRUE(loop.runUntil([&] { return !controller->isSwitchingCamera(); }, 10));
    }
};

}  // namespace

TEST_F(FNEffectsControllerTest, StartsOnDeviceOneInTheGridFromRegisteredDefaults) {
    EXPECT_EQ(controller->currentGraphConfiguration().device, 1);
    EXPECT_EQ(controller->effectsView()->mode(), FNEffectsView::kGridMode);
    EXPECT_TRUE(controller->effectsView()->mirrorFilterRendering());
    EXPECT_FALSE(controller->canTakePhoto());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("Camera Device"), 1);
}

TEST_F(FNEffectsControllerTest, SwitchesGoOneZeroOneAndASwitchWhileSwitchingIsIgnored) {
    controller->toggleCamera();
    EXPECT_TRUE(controller->isSwitchingCamera());
    EXPECT_TRUE(controller->effectsView()->isFrozen());
    controller->toggleCamera();  // ignored
    ASSERT_TRUE(loop.runUntil([&] { return !controller->isSwitchingCamera(); }, 10));
    EXPECT_EQ(controller->currentGraphConfiguration().device, 0);
    EXPECT_FALSE(controller->effectsView()->mirrorFilterRendering());
    EXPECT_TRUE(controller->effectsView()->isFrozen());  // until the flip has run
    loop.advanceBy(0.4);
    EXPECT_FALSE(controller->effectsView()->isFrozen());
    EXPECT_EQ(controller->effectsView()->flipCount(), 1);
    controller->cameraController()->drain();
    loop.runUntilIdle();
    EXPECT_EQ(controller->cameraController()->currentGraphConfiguration().device, 0);  // one switch only

    switchAndSettle();
    EXPECT_EQ(controller->currentGraphConfiguration().device, 1);
    EXPECT_TRUE(controller->effectsView()->mirrorFilterRendering());
}

TEST_F(FNEffectsControllerTest, DevicesEightAndNineAreFrontAndSwitchToZero) {
    for (int front : {8, 9}) {
        controller->captureController(*controller->cameraController(), {front}, {front}, 0);
        EXPECT_TRUE(controller->effectsView()->mirrorFilterRendering()) << front;
        switchAndSettle();
        EXPECT_EQ(controller->currentGraphConfiguration().device, 0) << front;
    }
}

TEST_F(FNEffectsControllerTest, ConfigurationOfTheDeviceInUseChangesNothing) {
    controller->captureController(*controller->cameraController(), {1}, {1}, 0);
    EXPECT_EQ(controller->effectsView()->flipCount(), 0);
    EXPECT_TRUE(controller->effectsView()->mirrorFilterRendering());
}

TEST_F(FNEffectsControllerTest, FirstForegroundFrameAfterEachStartReportsPreview) {
    ui::Application::shared().setApplicationState(ui::ApplicationState::Background);
    deliver();
    EXPECT_EQ(delegate->count("preview"), 0);
    EXPECT_EQ(controller->effectsView()->renderedFrameCount(), 0);
    ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
    deliver();
    deliver();
    EXPECT_EQ(delegate->count("preview"), 1);
    EXPECT_EQ(controller->effectsView()->renderedFrameCount(), 2);
    controller->captureControllerDidStopRunning(*controller->cameraController());
    EXPECT_FALSE(controller->isPreviewing());
    controller->captureControllerDidStartRunning(*controller->cameraController());
    deliver();
    EXPECT_EQ(delegate->count("preview"), 2);
    EXPECT_EQ(delegate->count("stop"), 1);
}

TEST_F(FNEffectsControllerTest, SingleEffectFramesAreNotRenderedWhileRenderingIsOff) {
    controller->toggleEffectsMode();  // to one effect
    loop.advanceBy(0.25);
    controller->stopRendering();
    deliver();
    EXPECT_EQ(controller->effectsView()->renderedFrameCount(), 0);
    EXPECT_EQ(delegate->count("preview"), 1);  // still counts as previewing
    controller->toggleEffectsMode();           // back to the grid after the next frame
    controller->startRendering();
    deliver();
    EXPECT_EQ(controller->effectsView()->mode(), FNEffectsView::kGridMode);
    controller->stopRendering();
    deliver();  // the grid renders regardless
    EXPECT_EQ(controller->effectsView()->renderedFrameCount(), 2);
}

TEST_F(FNEffectsControllerTest, ModeChangeToOneEffectAllowsPhotosFromItsStart) {
    controller->toggleEffectsMode();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will"}));
    EXPECT_TRUE(controller->canTakePhoto());  // from the start of the change
    loop.advanceBy(0.25);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will", "did"}));
    EXPECT_EQ(delegate->canTakePhotoOnWill, std::vector<bool>{true});
    EXPECT_TRUE(controller->canTakePhoto());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("Current Effect Mode"), 0);
    controller->resetEffects();
    deliver();  // single to grid waits for the next frame
    EXPECT_EQ(controller->effectsView()->mode(), FNEffectsView::kGridMode);
    EXPECT_EQ(controller->effectsView()->resetCount(), 1);
}

TEST_F(FNEffectsControllerTest, DisabledShutterShowsNoFlashAndRefusalIsLogged) {
    LogCapture logs;
    auto window = ui.show(controller);
    controller->takePicture(false);
    EXPECT_FALSE(controller->flashView());
    controller->takePicture(true);  // the session is not running: refused, but the flash plays
    ASSERT_TRUE(controller->flashView());
    EXPECT_TRUE(controller->flashView()->isDescendantOf(window.get()));
    ui.advanceBy(0.4);
    EXPECT_TRUE(controller->flashView());  // mid-fade
    ui.advanceBy(0.45);
    EXPECT_FALSE(controller->flashView());
    EXPECT_TRUE(logs.contains("Error while attempting to capture a still image: <private>") ||
                logs.contains("Error while attempting to capture a still image: The capture session is not running"));
}
