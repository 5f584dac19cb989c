// The performance-test harness on the manual clock: test choice by
// substring, the animation tests through the platform runner, the photos the
// shelf test needs, and the shelf after each test.
#include "FNController.h"
#include "FNTestRoot.h"
#include "FlashnookApplication.h"

#include "Media/CaptureDevice.h"
#include "Media/JPEGCodec.h"
#include "Photos/PhotoLibrary.h"

#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "UI/Application.h"
#include "UI/BasicAnimation.h"
#include "UI/PerformanceTestRunner.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn;
using namespace vorn::ui;
namespace fs = std::filesystem;

namespace {

TEST(FNHarnessChoice, TheFirstSubstringChoosesTheTest) {
    const std::pair<const char*, const char*> table[] = {
        {"ScrollShelf", "ScrollShelf"},
        {"NightlyScrollShelfLong", "ScrollShelf"},
        {"ScrollShelfSwitchCamera", "SwitchCamera"},  // the camera test comes first in the list
        {"RotateSelectedImage", "RotateSelectedImage"},
        {"PresentEffectGrid", "PresentEffectGrid"},
        {"Unrelated", ""},
    };
    for (auto [name, test] : table) EXPECT_EQ(FlashnookApplication::testForName(name), test) << name;
}

struct FNHarnessTest : ::testing::Test {
    TestRunLoop loop;
    UITestEnvironment ui{loop};
    FNTestRoot fresh{"fn-harness"};
    std::shared_ptr<FlashnookApplication> app;
    std::vector<std::string> lines;
    int exitStatus = -1;

    void SetUp() override {
        fresh.setUp();
        auto& runner = PerformanceTestRunner::shared();
        runner.reset();
        runner.setOutput([this](const std::string& line) { lines.push_back(line); });
        runner.setExit([this](int status) { exitStatus = status; });
    }
    void TearDown() override {
        if (app && app->rootViewController()) app->rootViewController()->effectsController()->cameraController()->invalidate();
        PerformanceTestRunner::shared().reset();
        app.reset();
        ui.settle();
        fresh.tearDown();
    }
    FNController& controller() { return *app->rootViewController(); }
    void frame() {
        auto pixels = *PixelBuffer::make(640, 480);
        controller().effectsController()->effectsPreviewVideoDataOutputDidOutputSampleBuffer(std::make_shared<SampleBuffer>(pixels, 0.0));
        ui.settle();
    }
    // Runs the clock in steps with a preview frame in each.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            frame();
            ui.advanceBy(0.05);
        }
    }
    void launch(const std::string& test) {
        PerformanceTestRunner::shared().setRequestedTest(test);
        app = std::make_shared<FlashnookApplication>();
        app->didFinishLaunching(Application::shared());
        ui.settle();
        frame();  // the first frame opens the curtain: the launch test ends
        run(1.0);
    }
    void addPhoto() {
        static int n = 0;
        NewPhotoRecord record;
        record.uuid = "shelf-" + std::to_string(n);
        record.creationDate = Date::fromUnixTime(1798000000 + n++);
        record.savedAssetType = 1;
        record.pixelWidth = 32;
        record.pixelHeight = 24;
        record.jpeg = *JPEGCodec::encode(**PixelBuffer::make(32, 24));
        record.thumbnailJPEG = record.jpeg;
        PhotoLibrary::sharedPhotoLibrary()->performChanges([record](PhotoLibraryChangeRequest& r) { r.createAsset(record); }, {});
        PhotoLibrary::sharedPhotoLibrary()->drain();
        ui.settle();
    }
    bool printed(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool printedPrefix(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.starts_with(prefix); });
    }
};

TEST_F(FNHarnessTest, PresentEffectGridTimesTheModeChange) {
    (void)UserDefaults::standardUserDefaults()->setObject(Value(std::string("Twirl")), "Current Effect");
    launch("PresentEffectGrid");
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->stringForKey("Current Effect") == std::optional<std::string>("Twirl"));
    EXPECT_TRUE(printed("Started test Launch"));
    EXPECT_TRUE(printedPrefix("Finished test Launch in "));
    run(3.0);
    EXPECT_TRUE(printed("Started test PresentEffectGrid")) << testing::PrintToString(lines);
    EXPECT_TRUE(printed("Started sub-test animation of PresentEffectGrid"));
    EXPECT_TRUE(printed("Finished sub-test animation of PresentEffectGrid in 0.250 s")) << testing::PrintToString(lines);
    EXPECT_TRUE(printedPrefix("Finished test PresentEffectGrid in "));
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(Application::shared().interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_TRUE(app->currentTestName().empty());
}

TEST_F(FNHarnessTest, TenPhotosNeedThirtyPicturesTwoSecondsApartThenTheShelfScrollsAndHides) {
    for (int i = 0; i < 10; ++i) addPhoto();
    launch("NightlyScrollShelf");
    // Each picture is saved by the test two seconds after it was asked for.
    int added = 0;
    while (!printed("Started test NightlyScrollShelf") && added < 40) {
        ui.advanceBy(2.0);
        if (!printed("Started test NightlyScrollShelf") && controller().shelfAssetCount() < 40) {
            addPhoto();
            ++added;
        }
    }
    EXPECT_EQ(added, 30);
    ui.advanceBy(2.0);
    EXPECT_TRUE(printedPrefix("Finished test NightlyScrollShelf in ")) << testing::PrintToString(lines);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_FALSE(controller().isShelfVisible());  // the harness hides it after a shelf test
}

TEST_F(FNHarnessTest, PicturesThatNeverArriveEndTheTestAfterTen) {
    launch("ScrollShelf");
    for (int i = 0; i < 19; ++i) ui.advanceBy(1.0);
    EXPECT_EQ(exitStatus, -1);
    ui.advanceBy(1.0);
    ui.advanceBy(1.0);
    EXPECT_TRUE(printed("Failed test ScrollShelf: the photo library did not grow")) << testing::PrintToString(lines);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_TRUE(app->currentTestName().empty());
}

TEST_F(FNHarnessTest, OtherNamesGoToTheRunnerAndAnimationsOutsideTestsPostNothing) {
    launch("Unrelated");
    EXPECT_TRUE(printed("Unknown test Unrelated"));
    EXPECT_EQ(exitStatus, 1);
    EXPECT_TRUE(app->currentTestName().empty());
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(FNPerformanceAnimationTestCompletedNotification, nullptr,
                                                                 [&](const Notification&) { ++posts; });
    app->animationDidStop();
    FlashnookApplication::notifyAnimationTestCompletedIfNecessary();
    EXPECT_EQ(posts, 0);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(FNHarnessTest, RotateSingleEffectTurnsBackToPortrait) {
    launch("RotateSingleEffect");
    run(3.0);
    EXPECT_TRUE(printedPrefix("Finished test RotateSingleEffect in ")) << testing::PrintToString(lines);
    EXPECT_EQ(Application::shared().interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(exitStatus, 0);
}

}  // namespace
