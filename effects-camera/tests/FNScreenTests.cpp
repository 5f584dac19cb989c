// The camera screen on the manual clock: modes and toolbars, shelf and
// rotation mask, curtain, foreground and background, and its pictures.
#include "FNBottomBar.h"
#include "FNCameraButton.h"
#include "FNController.h"
#include "FNLastActiveDate.h"
#include "FNToolbar.h"
#include "FNToolbarLayout.h"

#include "Media/CaptureDevice.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/PhotoStreamConnection.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/BasicAnimation.h"
#include "UI/Snapshot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QWidget>

#include <filesystem>

using namespace vorn;
using namespace vorn::ui;
namespace fs = std::filesystem;

namespace {

struct FNScreenTest : ::testing::Test {
    TestRunLoop loop;
    UITestEnvironment ui{loop};
    fs::path root = fs::temp_directory_path() / ("fn-screen-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<FNController> controller;
    std::shared_ptr<Window> window;

    void SetUp() override {
        fs::remove_all(root);
        VornRoot::setPath(root.string());
        PhotoLibrary::resetSharedPhotoLibrary();
        CaptureDevice::resetToDefaults();
        // No real frames: every test hands its frames in by hand.
        CaptureDevice::setSource(1, *CaptureSource::parse("file:" + (root / "none.avi").string()));
        CaptureDevice::setSource(0, *CaptureSource::parse("file:" + (root / "none.avi").string()));
        UserDefaults::setStandardUserDefaults(*UserDefaults::make("com.quorvin.Flashnook", (root / "prefs").string()));
        Application::shared().setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
        Application::shared().setStatusBarHidden(false);
        Application::shared().setApplicationState(ApplicationState::Active);
        BasicAnimation::setDragCoefficient(1);
    }
    void TearDown() override {
        if (controller) controller->effectsController()->cameraController()->invalidate();
        BasicAnimation::setDragCoefficient(1);
        controller.reset();
        window.reset();
        UserDefaults::setStandardUserDefaults(nullptr);
        PhotoLibrary::resetSharedPhotoLibrary();
        VornRoot::setPath("");
        fs::remove_all(root);
    }

    void launch() {
        controller = FNController::make();
        window = ui.show(controller);
        controller->applicationDidFinishLaunching();
        ui.settle();
    }
    void frame() {
        auto pixels = *PixelBuffer::make(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                auto* p = pixels->baseAddress() + y * pixels->bytesPerRow() + 4 * x;
                p[0] = std::uint8_t(x * 255 / 640);
                p[1] = std::uint8_t(y * 255 / 480);
                p[2] = std::uint8_t(255 - x * 255 / 640);
                p[3] = 255;
            }
        controller->effectsController()->effectsPreviewVideoDataOutputDidOutputSampleBuffer(
            std::make_shared<SampleBuffer>(pixels, 0.0));
        ui.settle();
    }
    void toSingleEffect() {
        if (controller->effectsController()->effectsView()->mode() == FNEffectsView::kGridMode) controller->toggleEffectsMode();
        ui.advanceBy(0.3);
    }
    std::string picture(const std::string& name) {
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        std::string base = std::string(build ? build : ".") + "/snapshots";
        std::string folder = base + "/flashnook";
        EXPECT_TRUE(createDirectory(folder, 0755));
        std::string path = folder + "/" + name + ".png";
        EXPECT_TRUE(Snapshot::writePNG(*window, path)) << path;
        return path;
    }
    std::vector<FNToolbarItemSpec::Kind> barKinds() {
        using K = FNToolbarItemSpec::Kind;
        std::vector<K> kinds;
        for (auto& item : controller->bottomBar()->items()) {
            auto view = item->customView();
            std::string name = view ? view->accessibilityLabel() : "";
            if (item->systemItem() == BarButtonSystemItem::FixedSpace) kinds.push_back(K::FixedSpace);
            else if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) kinds.push_back(K::FlexibleSpace);
            else if (view && view == controller->selectionLabel()) kinds.push_back(K::SelectionLabel);
            else if (item->title() == "Cancel") kinds.push_back(K::Cancel);
            else if (name == "Effects") kinds.push_back(K::Filter);
            else if (name == "Take Picture") kinds.push_back(K::Shutter);
            else if (name == "Switch Camera") kinds.push_back(K::Flip);
            else if (name == "Share") kinds.push_back(K::Share);
            else if (name == "Delete") kinds.push_back(K::Delete);
        }
        return kinds;
    }
    std::vector<FNToolbarItemSpec::Kind> specKinds(int mode) {
        std::vector<FNToolbarItemSpec::Kind> kinds;
        for (auto& spec : FNToolbarLayout::itemsForMode(mode, 1)) kinds.push_back(spec.kind);
        return kinds;
    }
};

}  // namespace

TEST_F(FNScreenTest, LaunchShowsTheCurtainAndStartsNoSession) {
    controller = FNController::make();
    controller->view();
    controller->applicationDidFinishLaunching();
    controller->effectsController()->cameraController()->drain();
    EXPECT_FALSE(controller->effectsController()->cameraController()->isRunning());
    EXPECT_EQ(controller->currentMode(), FNController::kCaptureMode);
    EXPECT_TRUE(controller->holdsPhotoStreamPause());
    window = ui.show(controller);
    ASSERT_TRUE(controller->curtain());
    EXPECT_TRUE(controller->curtain()->isDescendantOf(window.get()));
    picture("launch-curtain");
}

TEST_F(FNScreenTest, CurtainOpensOnTheFirstFrameAndFadesOverItsDuration) {
    launch();
    BasicAnimation::setDragCoefficient(10);  // slow animations: 7 s
    frame();
    auto curtain = controller->curtain();
    ASSERT_TRUE(curtain);
    EXPECT_TRUE(curtain->isAnimating());
    EXPECT_FALSE(controller->bottomBar()->isEnabled());  // the toolbar waits for the fade
    EXPECT_FALSE(curtain->animateWithStyle(1, {}, {}));  // a second fade is refused
    curtain->setStyle(0);
    EXPECT_EQ(curtain->style(), 1);  // and so is a new style
    ui.advanceBy(6.9);
    EXPECT_TRUE(controller->curtain());
    ui.advanceBy(0.2);
    EXPECT_FALSE(controller->curtain());
    EXPECT_FALSE(curtain->isDescendantOf(window.get()));
    EXPECT_TRUE(controller->bottomBar()->isEnabled());
    frame();  // later frames leave it alone
    EXPECT_FALSE(controller->curtain());
}

TEST_F(FNScreenTest, SessionStopClosesTheCurtainOnlyWhileActive) {
    launch();
    frame();
    ui.advanceBy(0.8);
    ASSERT_FALSE(controller->curtain());
    // Until a start was seen, a stop is the expected one of a (re)start.
    controller->effectsControllerCaptureSessionDidStopRunning();
    EXPECT_FALSE(controller->curtain());
    controller->effectsControllerCaptureSessionDidStartRunning();
    Application::shared().setApplicationState(ApplicationState::Inactive);
    controller->effectsControllerCaptureSessionDidStopRunning();
    EXPECT_FALSE(controller->curtain());
    Application::shared().setApplicationState(ApplicationState::Active);
    controller->effectsControllerCaptureSessionDidStopRunning();
    ASSERT_TRUE(controller->curtain());
    ui.advanceBy(0.35);
    EXPECT_TRUE(controller->curtain());
    ui.advanceBy(0.4);
    EXPECT_FALSE(controller->curtain());
}

TEST_F(FNScreenTest, ModesSwitchToolbarsAndIgnoreTheCurrentMode) {
    launch();
    frame();
    ui.advanceBy(0.8);
    toSingleEffect();
    EXPECT_EQ(barKinds(), specKinds(1));
    picture("toolbar-capture");

    controller->setCurrentMode(FNController::kSelectionMode, true);
    ui.advanceBy(0.3);
    EXPECT_EQ(barKinds(), specKinds(2));
    ASSERT_TRUE(controller->pageController());
    EXPECT_FALSE(controller->effectsController()->shouldRender());
    auto pages = controller->pageController();
    controller->setCurrentMode(FNController::kSelectionMode, false);  // the current mode: nothing
    EXPECT_EQ(controller->pageController(), pages);
    picture("toolbar-selection");

    controller->setCurrentMode(FNController::kEditMode, true);
    ui.advanceBy(0.3);
    EXPECT_EQ(barKinds(), specKinds(3));
    EXPECT_FALSE(controller->pageController());
    EXPECT_EQ(controller->selectionLabel()->text(), "Select Photos");
    picture("toolbar-edit");

    // The shutter outside capture mode returns to capture mode and takes nothing.
    controller->selectedItems = {0, 1};
    controller->takePicture(true);
    ui.settle();
    EXPECT_EQ(controller->currentMode(), FNController::kCaptureMode);
    EXPECT_FALSE(controller->effectsController()->flashView());
    EXPECT_TRUE(controller->selectedItems.empty());
    EXPECT_TRUE(controller->effectsController()->shouldRender());
    EXPECT_TRUE(controller->toolbarItemsForControllerMode(0).empty());
    EXPECT_TRUE(controller->toolbarItemsForControllerMode(4).empty());
    EXPECT_EQ(controller->editItem()->title(), "Edit");
}

TEST_F(FNScreenTest, ShelfHeightsAndRotationMask) {
    launch();
    // The grid cannot take photos: no shelf, and hiding it hid the status bar.
    EXPECT_FALSE(controller->isShelfVisible());
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    EXPECT_EQ(controller->getRotationContentSettings(), 0);
    Application::shared().setStatusBarHidden(false);
    EXPECT_EQ(controller->getRotationContentSettings(), 8);
    toSingleEffect();
    EXPECT_TRUE(controller->isShelfVisible());
    EXPECT_EQ(controller->getRotationContentSettings(), 12);
    controller->hideShelf(true);
    controller->showShelf(true);
    ui.advanceBy(0.3);
    EXPECT_TRUE(Application::shared().isStatusBarHidden());  // showing the shelf leaves it hidden
    EXPECT_EQ(controller->getRotationContentSettings(), 4);
    controller->setCurrentMode(FNController::kSelectionMode);
    EXPECT_EQ(controller->getRotationContentSettings(), 15);
    controller->setCurrentMode(FNController::kCaptureMode);

    EXPECT_FALSE(controller->isPortraitLayout());
    EXPECT_EQ(controller->glassShelf()->frame().height(), 116 + 77);
    frame();
    ui.advanceBy(0.8);
    picture("capture-landscape");
    Application::shared().setInterfaceOrientation(InterfaceOrientation::Portrait);
    ui.advanceBy(0.5);
    EXPECT_TRUE(controller->isPortraitLayout());
    EXPECT_EQ(controller->glassShelf()->frame().height(), 126 + 77);
    EXPECT_EQ(controller->glassShelf()->frame().maxY(), window->bounds().height());
    picture("capture-portrait");
}

TEST_F(FNScreenTest, ShutterFlashesOnlyWhenEnabled) {
    launch();
    frame();
    ui.advanceBy(0.8);
    toSingleEffect();
    auto shutter = AppHarness::findView(*window, "Take Picture");
    ASSERT_TRUE(shutter);
    auto* control = dynamic_cast<Control*>(shutter.get());
    ASSERT_TRUE(control);
    control->setEnabled(false);
    ui.tap(*shutter);
    EXPECT_FALSE(controller->effectsController()->flashView());
    control->setEnabled(true);
    ASSERT_TRUE(ui.tap(*shutter));
    ASSERT_TRUE(controller->effectsController()->flashView());
    ui.advanceBy(0.4);
    EXPECT_TRUE(controller->effectsController()->flashView());
    picture("flash");
    ui.advanceBy(0.5);
    EXPECT_FALSE(controller->effectsController()->flashView());
}

TEST_F(FNScreenTest, BackFor480SecondsKeepsTheEffectAndLongerResetsIt) {
    launch();
    toSingleEffect();
    auto& effects = *controller->effectsController();
    controller->applicationDidEnterBackground();
    EXPECT_FALSE(controller->holdsPhotoStreamPause());
    EXPECT_FALSE(PhotoStreamConnection::sharedConnection().isPaused());
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->dataForKey(FNLastActiveDate::kKey));
    ui.advanceBy(480);
    controller->applicationWillEnterForeground();
    EXPECT_EQ(effects.effectsView()->mode(), FNEffectsView::kSingleEffectMode);
    EXPECT_EQ(effects.effectsView()->resetCount(), 0);
    EXPECT_TRUE(controller->ignoresDidStopSession());  // the restart's stop must not close the curtain

    controller->applicationDidEnterBackground();
    ui.advanceBy(481);
    controller->applicationWillEnterForeground();
    frame();  // single to grid waits for the next frame
    EXPECT_EQ(effects.effectsView()->mode(), FNEffectsView::kGridMode);
    EXPECT_EQ(effects.effectsView()->resetCount(), 1);
}

TEST_F(FNScreenTest, ContainerPassesTouchesOnEmptyAreas) {
    auto container = std::make_shared<FNContainerView>(Rect(0, 0, 300, 300));
    auto child = std::make_shared<View>(Rect(10, 10, 50, 50));
    container->addSubview(child);
    EXPECT_EQ(container->hitTest({20, 20}), child);
    EXPECT_EQ(container->hitTest({200, 200}), nullptr);

    // In a window: presses over a faded-out subview (the hidden shelf) pass through as well.
    launch();
    auto faded = std::make_shared<View>(Rect(0, 200, 300, 100));
    faded->setAlpha(0);
    container->addSubview(faded);
    controller->view()->addSubview(container);
    container->updateTouchArea();
    ASSERT_TRUE(container->widget());
    EXPECT_TRUE(container->widget()->mask().contains(QPoint(20, 20)));
    EXPECT_FALSE(container->widget()->mask().contains(QPoint(150, 250)));
    faded->setAlpha(1);
    container->updateTouchArea();
    EXPECT_TRUE(container->widget()->mask().contains(QPoint(150, 250)));
}

TEST_F(FNScreenTest, ToolbarLabelKeepsToItsPlaceholderSpan) {
    struct Bar : FNToolbar {
        using FNToolbar::FNToolbar;
        std::vector<Rect> frames;
        std::vector<Rect> itemFrames() const override { return frames; }
    };
    auto bar = std::make_shared<Bar>(Rect(0, 0, 400, 44));
    auto left = std::make_shared<BarButtonItem>("A", BarButtonItemStyle::Plain, nullptr);
    auto place = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, nullptr);
    auto right = std::make_shared<BarButtonItem>("B", BarButtonItemStyle::Plain, nullptr);
    bar->setItems({left, place, right});
    bar->frames = {Rect(0, 0, 100, 44), Rect(100, 0, 100, 44), Rect(200, 0, 50, 44)};
    bar->setLabelPlaceholder(place);
    bar->setMessage("A message far wider than the span between the two neighbours");
    ASSERT_TRUE(bar->labelView());
    EXPECT_GE(bar->labelView()->frame().x(), 110);
    EXPECT_LE(bar->labelView()->frame().maxX(), 190.001);
    bar->setMessage("");
    EXPECT_FALSE(bar->labelView());
    bar->setMessage("again");
    EXPECT_TRUE(bar->labelView());
    EXPECT_DEATH(bar->setLabelPlaceholder(std::make_shared<BarButtonItem>("C", BarButtonItemStyle::Plain, nullptr)),
                 "-items does not contain");

    auto button = std::make_shared<FNCameraButton>();
    button->setEnabled(false);
    button->setLockEnabled(true);
    button->setEnabled(true);
    EXPECT_FALSE(button->isEnabled());
}

