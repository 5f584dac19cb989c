// The photo shelf, the paged viewer, delete, copy, share and the menu on the
// manual clock, with a library of real photos in a temporary root.
#include "FNBottomBar.h"
#include "FNController.h"
#include "FNTestRoot.h"
#include "FNDragSelectionHandler.h"
#include "FNShelfTile.h"
#include "FNTileController.h"
#include "FNVistrelActivityItemProvider.h"

#include "Media/CaptureDevice.h"
#include "Media/JPEGCodec.h"
#include "Photos/ImageManager.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/UI/ActivityViewController.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "UI/Application.h"
#include "UI/BasicAnimation.h"
#include "UI/EditMenu.h"
#include "UI/GestureRecognizer.h"
#include "UI/Snapshot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

using namespace vorn;
using namespace vorn::ui;
namespace fs = std::filesystem;

namespace {

// A photo with a colour of its own and a bright band, so tiles tell apart.
Data photoJPEG(int w, int h, int hue) {
    auto buffer = *PixelBuffer::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = buffer->baseAddress() + y * buffer->bytesPerRow() + 4 * x;
            bool band = std::abs(y - h / 2) < h / 10;
            // Large photos get a grid every 100 px, so a zoomed page shows how far it is zoomed.
            if (w >= 1000 && (x % 100 < 3 || y % 100 < 3)) band = true;
            p[0] = std::uint8_t(band ? 240 : (hue * 53) % 200 + 30);
            p[1] = std::uint8_t(band ? 240 : (hue * 97 + x * 60 / std::max(1, w)) % 200 + 30);
            p[2] = std::uint8_t(band ? 240 : (hue * 151 + y * 60 / std::max(1, h)) % 200 + 30);
            p[3] = 255;
        }
    return *JPEGCodec::encode(*buffer);
}

struct FNShelfTest : ::testing::Test {
    TestRunLoop loop;
    UITestEnvironment ui{loop};
    FNTestRoot fresh{"fn-shelf"};
    std::shared_ptr<FNController> controller;
    std::shared_ptr<Window> window;
    int saved = 0;

    void SetUp() override {
        fresh.setUp();
    }
    void TearDown() override {
        if (controller) {
            controller->dismissPopovers();
            controller->effectsController()->cameraController()->invalidate();
        }
        EditMenu::shared().hideMenu(false);
        ui.settle();
        controller.reset();
        window.reset();
        fresh.tearDown();
    }

    std::vector<std::string> addPhotos(int count, int w = 300, int h = 400) {
        std::vector<std::string> uuids;
        auto library = PhotoLibrary::sharedPhotoLibrary();
        for (int i = 0; i < count; ++i) {
            NewPhotoRecord record;
            record.uuid = "photo-" + std::to_string(saved);
            record.creationDate = Date::fromUnixTime(1798000000 + saved * 60);
            record.savedAssetType = 1;
            record.pixelWidth = w;
            record.pixelHeight = h;
            record.jpeg = photoJPEG(w, h, saved);
            record.thumbnailJPEG = photoJPEG(std::min(w, 192), std::min(h, 256), saved);
            ++saved;
            uuids.push_back(record.uuid);
            library->performChanges([record](PhotoLibraryChangeRequest& r) { r.createAsset(record); }, {});
        }
        library->drain();
        return uuids;
    }
    void launch() {
        controller = FNController::make();
        window = ui.show(controller);
        controller->applicationDidFinishLaunching();
        ui.settle();
        // One effect full screen, so the shelf shows.
        if (controller->effectsController()->effectsView()->mode() == FNEffectsView::kGridMode) controller->toggleEffectsMode();
        ui.advanceBy(0.3);
        if (controller->curtain()) {
            controller->curtain()->removeFromSuperview();
        }
    }
    void changes() {
        PhotoLibrary::sharedPhotoLibrary()->drain();
        ui.settle();
    }
    std::string picture(const std::string& name) {
        const char* build = std::getenv("VORN_TEST_BINARY_DIR");
        std::string folder = std::string(build ? build : ".") + "/snapshots/flashnook";
        EXPECT_TRUE(createDirectory(folder, 0755));
        std::string path = folder + "/" + name + ".png";
        EXPECT_TRUE(Snapshot::writePNG(*window, path)) << path;
        return path;
    }
    FNShelfTile& tile(std::size_t i) { return *controller->tiles().at(i); }
    std::vector<std::size_t> selected() { return {controller->selectedItems.begin(), controller->selectedItems.end()}; }
    void enterEdit() {
        controller->setCurrentMode(FNController::kSelectionMode, false);
        controller->enterEditMode();
        ui.advanceBy(0.4);
    }
};

TEST(FNShelfGeometry, RowCentresContentSizesAndInsets) {
    EXPECT_EQ(FNShelfTile::centerForIndex(0, true), (Point{60, 60}));
    EXPECT_EQ(FNShelfTile::centerForIndex(3, true), (Point{414, 60}));
    EXPECT_EQ(FNShelfTile::centerForIndex(3, false), (Point{358, 52}));
    EXPECT_EQ(FNShelfTile::contentSizeForCount(3, true), (Size{356, 120}));
    EXPECT_EQ(FNShelfTile::leftContentInset(768, 356), 412);
    EXPECT_EQ(FNShelfTile::contentSizeForCount(20, true), (Size{2362, 120}));
    EXPECT_EQ(FNShelfTile::leftContentInset(768, 2362), 0);
    EXPECT_EQ(FNShelfTile::contentSizeForCount(0, false), (Size{0, 0}));
    EXPECT_EQ(FNShelfTile::contentSizeForCount(2, false), (Size{206, 104}));
}

TEST(FNShelfGeometry, PrintKeyframesSlideFrom114AboveAndBounceTwice) {
    const auto& slide = FNShelfTile::printSlideTrack();
    EXPECT_EQ(slide.beginTime, 1.0);
    EXPECT_EQ(slide.duration, 1.57);
    // (seconds since the print began, offset from the resting place)
    const std::pair<double, double> table[] = {{0.0, -114}, {1.0, -114}, {1.42, -80}, {2.23, -47}, {2.33, 0},
                                               {2.4, -10},  {2.47, 0},   {2.53, -3},  {2.57, 0},   {2.77, 0}};
    for (auto [t, offset] : table) EXPECT_NEAR(slide.valueAt(t), offset, 1e-9) << t;
    EXPECT_NEAR(slide.keyTimes[1], 0.42 / 1.57, 1e-12);
    EXPECT_EQ(&slide, &FNShelfTile::printSlideTrack());  // one animation for every tile
    const auto& slot = FNShelfTile::printerSlotTrack();
    EXPECT_EQ(slot.valueAt(0.66), 0);
    EXPECT_NEAR(slot.valueAt(0.66 + 2.11 * 0.25), 1, 1e-9);
    EXPECT_NEAR(slot.valueAt(0.66 + 2.11), 0, 1e-9);
    const auto& shadow = FNShelfTile::slotShadowTrack();
    EXPECT_NEAR(shadow.valueAt(1.17 + 0.7), 1, 1e-9);
}

TEST(FNShelfGeometry, DeleteTitleKeysForNoneOneAndTwoAlbums) {
    EXPECT_EQ(FNController::deleteTitle(0, 1, "PHOTO"), "");
    EXPECT_EQ(FNController::deleteTitle(1, 1, "PHOTO"), "This photo will also be deleted from an album.");
    EXPECT_EQ(FNController::deleteTitle(1, 2, "PHOTO"), "These photos will also be deleted from an album.");
    EXPECT_EQ(FNController::deleteTitle(2, 3, "PHOTO"), "These photos will also be deleted from 2 albums.");
    EXPECT_EQ(FNController::deleteTitle(1200, 1, "PHOTO"), "This photo will also be deleted from 1,200 albums.");
}

TEST_F(FNShelfTest, TenPhotosFillTheShelfInBothLayouts) {
    addPhotos(10);
    launch();
    ASSERT_EQ(controller->tiles().size(), 10u);
    EXPECT_TRUE(controller->isShelfVisible());
    EXPECT_EQ(tile(0).center(), (Point{60, 60}));
    EXPECT_EQ(tile(3).center(), (Point{414, 60}));
    EXPECT_EQ(controller->photoShelf()->contentSize(), (Size{1182, 120}));
    EXPECT_EQ(controller->photoShelf()->contentInset().left, 0);
    EXPECT_TRUE(tile(9).icon().has_value());
    EXPECT_EQ(tile(9).uuid(), "photo-9");
    // The last tile is in view.
    EXPECT_GE(controller->photoShelf()->contentOffset().x + 768, 1182 - 2);
    picture("shelf-portrait");

    Application::shared().setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    controller->viewWillTransitionToSize(Screen::main().bounds().size);
    ui.advanceBy(0.5);
    EXPECT_FALSE(controller->isPortraitLayout());
    EXPECT_EQ(tile(3).center(), (Point{358, 52}));
    EXPECT_TRUE(tile(3).isSmallSize());
    EXPECT_EQ(tile(3).frame().size, (Size{100, 100}));
    EXPECT_EQ(controller->photoShelf()->contentSize(), (Size{1022, 104}));
    picture("shelf-landscape");
}

TEST_F(FNShelfTest, ANewPhotoPrintsAndTwoInOneChangeAnimateOnlyTheLast) {
    addPhotos(3);
    launch();
    EXPECT_EQ(controller->photoShelf()->contentInset().left, 768 - 356);
    addPhotos(1);
    changes();
    ASSERT_EQ(controller->tiles().size(), 4u);
    auto& fresh = tile(3);
    EXPECT_TRUE(fresh.isHidden());  // until the shelf has slid over
    ui.advanceBy(0.76);
    EXPECT_FALSE(fresh.isHidden());
    ui.advanceBy(0.7);
    EXPECT_TRUE(fresh.isPrinting());
    ASSERT_TRUE(fresh.printingView());
    EXPECT_EQ(fresh.printingView()->frame().size, (Size{120, 118}));
    ui.advanceBy(1.1);  // 1.8 s into the print: mid-slide
    EXPECT_LT(fresh.slideOffset(), -30);
    EXPECT_GT(fresh.printerSlotLayer()->alpha(), 0.9);
    picture("tile-printing");
    ui.advanceBy(1.0);
    EXPECT_FALSE(fresh.isPrinting());
    EXPECT_FALSE(fresh.printingView());
    EXPECT_EQ(fresh.superview(), controller->photoShelf());
    EXPECT_EQ(fresh.center(), FNShelfTile::centerForIndex(3, true));

    LogCapture log;
    addPhotos(0);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    library->performChanges(
        [this](PhotoLibraryChangeRequest& r) {
            for (int i = 0; i < 2; ++i) {
                NewPhotoRecord record;
                record.uuid = "pair-" + std::to_string(i);
                record.creationDate = Date::fromUnixTime(1799000000 + i);
                record.savedAssetType = 1;
                record.pixelWidth = 40;
                record.pixelHeight = 30;
                record.jpeg = photoJPEG(40, 30, 20 + i);
                record.thumbnailJPEG = record.jpeg;
                r.createAsset(record);
            }
        },
        {});
    changes();
    ASSERT_EQ(controller->tiles().size(), 6u);
    EXPECT_TRUE(log.contains("Animating multiple added photos is not implemented."));
    EXPECT_FALSE(tile(4).isHidden());
    EXPECT_TRUE(tile(5).isHidden());
    ui.advanceBy(3.6);
    EXPECT_FALSE(tile(5).isHidden());
    EXPECT_FALSE(tile(4).printingView());
}

TEST_F(FNShelfTest, TheFirstPhotoFadesTheEmptyShelfIn) {
    launch();
    EXPECT_TRUE(controller->tiles().empty());
    addPhotos(1);
    changes();
    ASSERT_EQ(controller->tiles().size(), 1u);
    ui.advanceBy(0.1);
    EXPECT_TRUE(tile(0).isHidden());
    ui.advanceBy(0.2);  // the band is in after 0.25 s, then the print starts
    EXPECT_FALSE(tile(0).isHidden());
    ui.advanceBy(0.7);
    EXPECT_TRUE(tile(0).isPrinting());
}

TEST_F(FNShelfTest, TileTouchesInEachMode) {
    addPhotos(5);
    launch();
    // Capture: touch-down highlights, dragging out clears, touch-up inside opens the viewer.
    controller->beginTouchTile(tile(1));
    EXPECT_EQ(controller->highlightedTile().get(), &tile(1));
    EXPECT_TRUE(tile(1).isReviewed());
    controller->cancelTouchTile(tile(1));
    EXPECT_FALSE(controller->highlightedTile());
    EXPECT_FALSE(tile(1).isReviewed());
    controller->beginTouchTile(tile(2));
    controller->endTouchTile(tile(2));
    ui.advanceBy(0.3);
    EXPECT_EQ(controller->currentMode(), FNController::kSelectionMode);
    ASSERT_TRUE(controller->pageController());
    EXPECT_EQ(controller->pageController()->visibleIndex(), 2);
    // Selection: another tile moves the viewer; touching the highlighted one again clears it and leaves.
    controller->beginTouchTile(tile(4));
    EXPECT_EQ(controller->pageController()->visibleIndex(), 4);
    controller->endTouchTile(tile(4));
    EXPECT_EQ(controller->highlightedTile().get(), &tile(4));
    controller->beginTouchTile(tile(4));
    EXPECT_FALSE(controller->highlightedTile());
    controller->endTouchTile(tile(4));
    ui.advanceBy(0.3);
    EXPECT_EQ(controller->currentMode(), FNController::kCaptureMode);
    // Edit: touches toggle the selection.
    controller->beginTouchTile(tile(0));
    controller->endTouchTile(tile(0));
    ui.advanceBy(0.3);
    enterEdit();
    EXPECT_EQ(selected(), (std::vector<std::size_t>{0}));  // the highlighted tile is selected on entry
    controller->beginTouchTile(tile(3));
    controller->endTouchTile(tile(3));
    EXPECT_EQ(selected(), (std::vector<std::size_t>{0, 3}));
    controller->beginTouchTile(tile(0));
    controller->cancelTouchTile(tile(0));
    EXPECT_EQ(selected(), (std::vector<std::size_t>{3}));
    EXPECT_FALSE(tile(0).isReviewed());  // something is still selected
    controller->beginTouchTile(tile(3));
    controller->cancelTouchTile(tile(3));
    EXPECT_TRUE(controller->selectedItems.empty());
    EXPECT_TRUE(tile(0).isReviewed());
    EXPECT_EQ(controller->selectionLabel()->text(), "Select Photos");
}

TEST_F(FNShelfTest, ARealTouchOnATileOpensTheViewer) {
    addPhotos(4);
    launch();
    QTest::mousePress(tile(1).widget(), Qt::LeftButton, {}, QPoint(58, 58));
    ui.settle();
    EXPECT_EQ(controller->highlightedTile().get(), &tile(1));
    QTest::mouseRelease(tile(1).widget(), Qt::LeftButton, {}, QPoint(58, 58));
    ui.advanceBy(0.3);
    EXPECT_EQ(controller->currentMode(), FNController::kSelectionMode);
    EXPECT_EQ(controller->pageController()->visibleIndex(), 1);
    ui.advanceBy(0.3);
    picture("selection");
}

TEST_F(FNShelfTest, SelectingPutsTheBadgeInTheBottomLeftCorner) {
    addPhotos(3);
    launch();
    enterEdit();
    controller->selectTile(tile(1));
    auto badge = tile(1).iconInCorner(2);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->frame().minX(), 7);
    EXPECT_EQ(badge->frame().maxY(), 116 - 7);
    controller->selectTile(tile(1));
    EXPECT_EQ(tile(1).iconInCorner(2), badge);
    controller->deselectTile(tile(1));
    EXPECT_FALSE(tile(1).iconInCorner(2));
    // The badge flag governs corner 3 only.
    tile(2).setIcon(FNShelfTile::selectionBadgeImage(), 3, {2, 2});
    tile(2).setShowsBadge(false);
    EXPECT_TRUE(tile(2).iconInCorner(3)->isHidden());
    controller->selectTile(tile(2));
    EXPECT_FALSE(tile(2).iconInCorner(2)->isHidden());
    EXPECT_EQ(tile(2).cornerAtPoint({110, 110}), 3);
    EXPECT_EQ(tile(2).cornerAtPoint({58, 58}), -1);
}

TEST_F(FNShelfTest, DragSelectionFollowsTheMarquee) {
    addPhotos(10);
    launch();
    enterEdit();
    controller->deselectAllTiles();
    auto handler = std::make_shared<FNDragSelectionHandler>(controller, controller->photoShelf());
    controller->setDragSelectionHandler(handler);
    auto step = [&](GestureState state, std::size_t i) { handler->dragSelectAt(state, controller->tiles()[i], nullptr); };
    auto run = [&](bool beginSelected) {
        controller->deselectAllTiles();
        controller->selectTile(tile(0));
        if (beginSelected)
            for (std::size_t i : {3, 4, 5, 6, 7, 8}) controller->selectTile(tile(i));
        auto before = selected();
        step(GestureState::Began, 5);
        step(GestureState::Changed, 8);
        auto after8 = selected();
        step(GestureState::Changed, 6);
        auto after6 = selected();
        step(GestureState::Changed, 3);
        auto after3 = selected();
        handler->dragSelectAt(GestureState::Ended, nullptr, nullptr);
        return std::vector<std::vector<std::size_t>>{before, after8, after6, after3};
    };
    using V = std::vector<std::size_t>;
    EXPECT_EQ(run(false), (std::vector<V>{{0}, {0, 5, 6, 7, 8}, {0, 5, 6}, {0, 3, 4, 5}}));
    EXPECT_EQ(run(true), (std::vector<V>{{0, 3, 4, 5, 6, 7, 8}, {0, 3, 4}, {0, 3, 4, 7, 8}, {0, 6, 7, 8}}));
    EXPECT_EQ(handler->state(), FNDragSelectionHandler::State::None);
}

TEST_F(FNShelfTest, TilesRemovedUnderADragAreCheckedAgainstTheRow) {
    addPhotos(6);
    launch();
    enterEdit();
    auto handler = std::make_shared<FNDragSelectionHandler>(controller, controller->photoShelf());
    controller->setDragSelectionHandler(handler);
    handler->dragSelectAt(GestureState::Began, controller->tiles()[5], nullptr);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    library->performChanges([](PhotoLibraryChangeRequest& r) { r.deleteAssets({"photo-4", "photo-5"}); }, {});
    changes();
    ui.advanceBy(0.1);  // the removal runs: the row is already short
    handler->dragSelectAt(GestureState::Changed, controller->tiles()[3], nullptr);
    ui.advanceBy(0.3);
    EXPECT_EQ(handler->firstIndex(), 3u);
    EXPECT_LE(handler->marqueeRange().first + handler->marqueeRange().second, controller->tiles().size());
    library->performChanges([](PhotoLibraryChangeRequest& r) { r.deleteAssets({"photo-0", "photo-1", "photo-2", "photo-3"}); }, {});
    changes();
    ui.advanceBy(0.3);
    EXPECT_TRUE(controller->tiles().empty());
    EXPECT_FALSE(handler->gestureRecognizer()->isEnabled());
}

TEST_F(FNShelfTest, DeletingBeforeAtAndAfterTheVisiblePhoto) {
    addPhotos(5);
    launch();
    controller->beginTouchTile(tile(2));
    controller->endTouchTile(tile(2));
    ui.advanceBy(0.3);
    auto visibleUUID = [&] { return controller->visibleTileController()->photo()->uuid(); };
    ASSERT_EQ(visibleUUID(), "photo-2");
    auto remove = [&](std::string uuid) {
        PhotoLibrary::sharedPhotoLibrary()->performChanges([uuid](PhotoLibraryChangeRequest& r) { r.deleteAssets({uuid}); }, {});
        changes();
        ui.advanceBy(0.3);
    };
    remove("photo-0");  // before: the same photo stays
    EXPECT_EQ(controller->pageController()->visibleIndex(), 1);
    EXPECT_EQ(visibleUUID(), "photo-2");
    EXPECT_EQ(controller->highlightedTile()->uuid(), "photo-2");
    remove("photo-4");  // after: nothing moves
    EXPECT_EQ(visibleUUID(), "photo-2");
    remove("photo-2");  // the visible one: the next shows
    EXPECT_EQ(visibleUUID(), "photo-3");
    EXPECT_EQ(controller->pageController()->pageCount(), 2u);
    remove("photo-3");  // the last one: the previous shows
    EXPECT_EQ(visibleUUID(), "photo-1");
    EXPECT_EQ(tile(0).center(), FNShelfTile::centerForIndex(0, true));
    remove("photo-1");  // no photo left: back to capture, the band fades out
    EXPECT_EQ(controller->currentMode(), FNController::kCaptureMode);
    EXPECT_TRUE(controller->tiles().empty());
    EXPECT_EQ(controller->photoShelf()->contentSize(), (Size{0, 0}));
}

TEST_F(FNShelfTest, TheDeleteSheetDeletesThePhotosItWasShownFor) {
    addPhotos(4);
    launch();
    auto library = PhotoLibrary::sharedPhotoLibrary();
    library->performChanges([](PhotoLibraryChangeRequest& r) { r.addAssetsToAlbum("Trips", {"photo-1"}); }, {});
    changes();
    controller->beginTouchTile(tile(1));
    controller->endTouchTile(tile(1));
    ui.advanceBy(0.3);
    controller->deleteCurrentlySelectedPhotos(controller->bottomBar());
    ui.advanceBy(0.4);
    auto sheet = controller->deleteSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->alertTitle(), "This photo will also be deleted from an album.");
    ASSERT_EQ(sheet->actions().size(), 1u);
    EXPECT_EQ(sheet->actions()[0]->title(), "Delete Photo");
    picture("delete-sheet");
    // A photo arriving under the open sheet shifts the indexes; the sheet still deletes photo-1.
    library->performChanges(
        [this](PhotoLibraryChangeRequest& r) {
            NewPhotoRecord record;
            record.uuid = "early";
            record.creationDate = Date::fromUnixTime(1700000000);
            record.savedAssetType = 1;
            record.pixelWidth = 40;
            record.pixelHeight = 30;
            record.jpeg = photoJPEG(40, 30, 9);
            record.thumbnailJPEG = record.jpeg;
            r.createAsset(record);
        },
        {});
    changes();
    ui.advanceBy(1);
    ASSERT_EQ(controller->tiles().size(), 5u);
    EXPECT_EQ(tile(0).uuid(), "early");
    sheet->tapAction(*sheet->actions()[0]);
    ui.advanceBy(0.4);
    changes();
    ui.advanceBy(0.4);
    EXPECT_FALSE(library->assetWithUUID("photo-1"));
    EXPECT_TRUE(library->assetWithUUID("early"));
    EXPECT_TRUE(library->assetWithUUID("photo-0"));
    EXPECT_EQ(controller->tiles().size(), 4u);
    EXPECT_TRUE(controller->photosToDelete().empty());
}

TEST_F(FNShelfTest, MenuCopiesAndGoesAfterFiveSeconds) {
    addPhotos(3);
    launch();
    controller->beginTouchTile(tile(0));
    controller->endTouchTile(tile(0));
    ui.advanceBy(0.3);
    controller->displayPopupMenuAt(*controller->pageController()->view(), {384, 500});
    ui.advanceBy(0.3);
    EXPECT_TRUE(EditMenu::shared().isMenuVisible());
    EXPECT_EQ(EditMenu::shared().shownActions(), std::vector<EditAction>{EditAction::Copy});
    picture("menu");
    EditMenu::shared().perform(EditAction::Copy);
    ASSERT_EQ(Pasteboard::general().items().size(), 1u);
    EXPECT_EQ(Pasteboard::general().items()[0].first, "public.jpeg");
    controller->displayPopupMenuAt(*controller->pageController()->view(), {384, 500});
    ui.advanceBy(4.9);
    EXPECT_TRUE(EditMenu::shared().isMenuVisible());
    ui.advanceBy(0.2);
    EXPECT_FALSE(EditMenu::shared().isMenuVisible());
}

TEST_F(FNShelfTest, ShareSheetOffersWhatIsNotExcluded) {
    addPhotos(3);
    launch();
    enterEdit();
    controller->selectTile(tile(1));
    controller->selectTile(tile(2));
    controller->shareCurrentlySelectedPhotos(nullptr);
    ui.advanceBy(0.5);
    auto sheet = controller->sharingPopover();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems().size(), 2u);
    // The header describes the first photo: its title, its day and its thumbnail.
    ASSERT_TRUE(sheet->header());
    EXPECT_EQ(sheet->header()->title, "Flashnook Photo");
    EXPECT_NE(sheet->header()->status.find("2026"), std::string::npos) << sheet->header()->status;
    EXPECT_TRUE(sheet->headerImage());
    EXPECT_EQ(FNVistrelActivityItemProvider::frameworkLoadCount(), 1u);
    EXPECT_EQ(sheet->offeredActivityTypes(),
              (std::vector<std::string>{ActivityType::Message, ActivityType::Mail, ActivityType::CopyToPasteboard,
                                        ActivityType::SaveToFiles}));
    picture("share-sheet");
    sheet->chooseActivity(ActivityType::Mail);
    ui.advanceBy(0.4);
    EXPECT_EQ(sheet->chosenActivityType(), ActivityType::Mail);
    EXPECT_FALSE(controller->sharingPopover());
    EXPECT_FALSE(controller->dismissPopovers());
    // A second share does not load the framework again.
    controller->shareCurrentlySelectedPhotos(nullptr);
    ui.advanceBy(0.5);
    EXPECT_EQ(FNVistrelActivityItemProvider::frameworkLoadCount(), 1u);
}

TEST_F(FNShelfTest, TheFrameworkLoadsAtTheFirstHeaderAndAFailedThumbnailLogsOnce) {
    // The framework stays loaded for the rest of the process: an earlier test of a whole run may have loaded it.
    const bool loadedBefore = FNVistrelActivityItemProvider::isFrameworkLoaded();
    addPhotos(1);
    launch();
    if (!loadedBefore) {
        EXPECT_FALSE(FNVistrelActivityItemProvider::isFrameworkLoaded()) << "not at start-up";
    }
    auto library = PhotoLibrary::sharedPhotoLibrary();
    auto photo = library->assetWithUUID("photo-0");
    fs::remove(library->thumbnailPath(*photo));
    fs::remove(library->originalPath(*photo));
    FNVistrelActivityItemProvider provider(photo);
    auto header = FNVistrelActivityItemProvider::headerFromMetadata(provider.linkMetadata());
    EXPECT_TRUE(FNVistrelActivityItemProvider::isFrameworkLoaded());
    LogCapture log;
    std::optional<Error> failure;
    bool called = false;
    header.loadImage([&](std::optional<Image> image, std::optional<Error> error) {
        called = true;
        EXPECT_FALSE(image);
        failure = error;
    });
    ImageManager::defaultManager()->drain();
    ui.settle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(failure);
    std::size_t lines = 0;
    for (auto& m : log.messages())
        if (m.find("Error fetching thumbnail image data") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(log.containsSubstring(": Error fetching thumbnail image data: ")) << testing::PrintToString(log.messages());
    EXPECT_EQ(header.title, "Flashnook Photo");  // shown regardless
}

TEST(FNShareFrameworkDeathTest, AMissingFrameworkOrClassStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FNVistrelActivityItemProvider::frameworkClass("VLLinkMetadata", "/nonexistent/libVornLinkMetadata.so"),
                 "libVornLinkMetadata.so");
    EXPECT_DEATH(FNVistrelActivityItemProvider::frameworkClass("VLNoSuchClass"), "Unable to find class VLNoSuchClass");
}

TEST_F(FNShelfTest, PagesFitZoomAboutThePointAndReturn) {
    addPhotos(1, 3000, 4000);
    launch();
    controller->beginTouchTile(tile(0));
    controller->endTouchTile(tile(0));
    ui.advanceBy(0.5);
    auto page = controller->visibleTileController();
    ASSERT_TRUE(page);
    EXPECT_NEAR(page->zoomToFitScale(), 0.256, 1e-9);
    EXPECT_NEAR(page->scrollView()->zoomScale(), 0.256, 1e-9);
    EXPECT_NEAR(page->scrollView()->minimumZoomScale(), 0.256, 1e-9);
    EXPECT_NEAR(page->rotatedZoomToFitScale(), 0.192, 1e-9);
    page->toggleZoom(nullptr);
    ui.advanceBy(0.4);
    EXPECT_NEAR(page->scrollView()->zoomScale(), 3, 1e-9);
    page->toggleZoom(nullptr);
    ui.advanceBy(0.4);
    EXPECT_TRUE(page->testZoomScale(0.256));
    // Within 2^-23 counts as fitted; 2^-22 away does not.
    page->scrollView()->setZoomScale(0.256 + std::ldexp(1.0, -24), false);
    EXPECT_TRUE(page->testZoomScale(page->zoomToFitScale()));
    page->scrollView()->setZoomScale(0.256 + std::ldexp(1.0, -22), false);
    EXPECT_FALSE(page->testZoomScale(page->zoomToFitScale()));
    // zoomToFit on a fitted page runs its block at once; on a zoomed one at the end of the zoom.
    page->scrollView()->setZoomScale(0.256, false);
    int runs = 0;
    page->setDidEndZoomingBlock([&] { ++runs; });
    page->zoomToFit();
    EXPECT_EQ(runs, 1);
    page->scrollView()->setZoomScale(1, false);
    page->setDidEndZoomingBlock([&] { ++runs; });
    page->zoomToFit();
    EXPECT_EQ(runs, 1);
    ui.advanceBy(0.4);
    EXPECT_EQ(runs, 2);
    // A double tap zooms to 3 about the tapped point: it keeps its place on screen.
    page->scrollView()->setZoomScale(0.256, false);
    TapGestureRecognizer tap;
    tap.attach(page->view().get());
    Point tapped = page->view()->convertPoint({200, 300}, nullptr);
    tap.handleTouchesBegan({Touch{1, tapped, 0}});
    page->toggleZoom(&tap);
    ui.advanceBy(0.4);
    // The rectangle is made whole after each step, so the zoom comes just under 3 (768 / 258 pt).
    double zoom = page->scrollView()->zoomScale();
    EXPECT_NEAR(zoom, 768.0 / 258.0, 1e-9);
    Point offset = page->scrollView()->contentOffset();
    EXPECT_NEAR(200 / 0.256 * zoom - offset.x, 200, 20);
    EXPECT_NEAR(300 / 0.256 * zoom - offset.y, 300, 20);
    controller->hideShelf(false);
    ui.advanceBy(0.3);
    picture("page-zoomed");
    page->toggleZoom(&tap);
    ui.advanceBy(0.4);
    // Portrait to landscape while fitted animates to the rotated fit; one landscape to the other changes nothing.
    Application::shared().setInterfaceOrientation(InterfaceOrientation::LandscapeRight);
    ui.advanceBy(0.4);
    EXPECT_NEAR(page->scrollView()->zoomScale(), 0.192, 1e-9);
    Application::shared().setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    ui.advanceBy(0.4);
    EXPECT_NEAR(page->scrollView()->zoomScale(), 0.192, 1e-9);
}

TEST_F(FNShelfTest, MissingOrCorruptPhotosGiveNoIconAndAPageAtFitOne) {
    addPhotos(2);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    auto zero = library->assetWithUUID("photo-0");
    auto one = library->assetWithUUID("photo-1");
    fs::remove(library->thumbnailPath(*zero));
    fs::remove(library->originalPath(*zero));
    ASSERT_TRUE(writeFileAtomically(library->thumbnailPath(*one), Data{0xFF, 0xD8, 0x00, 0x01}));
    ASSERT_TRUE(writeFileAtomically(library->originalPath(*one), Data{0xFF, 0xD8, 0x00, 0x01}));
    launch();
    ASSERT_EQ(controller->tiles().size(), 2u);
    EXPECT_FALSE(tile(0).icon());
    EXPECT_FALSE(tile(1).icon());
    controller->beginTouchTile(tile(1));
    controller->endTouchTile(tile(1));
    ui.advanceBy(0.5);
    auto page = controller->visibleTileController();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->zoomToFitScale(), 1);
    EXPECT_EQ(page->scrollView()->zoomScale(), 1);
    page->toggleZoom(nullptr);
    ui.advanceBy(0.4);
    EXPECT_EQ(page->scrollView()->zoomScale(), 1);  // zoom off
}

TEST_F(FNShelfTest, PagesOutsideThePhotosAreNone) {
    addPhotos(2);
    launch();
    EXPECT_FALSE(controller->viewControllerAtIndex(-1));
    EXPECT_FALSE(controller->viewControllerAtIndex(2));
    EXPECT_TRUE(controller->viewControllerAtIndex(1));
}

}  // namespace

namespace {

TEST_F(FNShelfTest, EditModeStacksTheSelectionAndCurlsToReleaseAPrint) {
    addPhotos(10);
    launch();
    controller->beginTouchTile(tile(5));
    controller->endTouchTile(tile(5));
    ui.advanceBy(0.5);
    controller->enterEditMode();
    ui.advanceBy(1.0);
    auto container = controller->stackContainerView();
    ASSERT_TRUE(container);
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(container->edgeInsets().bottom, 126 + controller->bottomBar()->frame().height());
    controller->selectTile(tile(6));
    ui.advanceBy(0.2);
    controller->selectTile(tile(7));
    for (int i = 0; i < 20; ++i) ui.advanceBy(0.1);
    auto stack = controller->stackController();
    for (auto uuid : {"photo-5", "photo-6", "photo-7"}) {
        auto e = stack->stackElementForItem(uuid);
        ASSERT_TRUE(e) << uuid;
        EXPECT_EQ(e->currentState(), StackElementState::InStack) << uuid;
    }
    EXPECT_TRUE(tile(6).iconInCorner(2));
    EXPECT_EQ(controller->selectionLabel()->text(), "3 Photos Selected");
    picture("edit-stack");

    ui.advanceBy(1.0);
    controller->deselectTile(tile(5));  // the bottom print: the two above it curl away first
    ui.advanceBy(0.2);
    ASSERT_TRUE(stack->revealGroup());
    ui.advanceBy(0.1);
    EXPECT_GT(stack->revealGroup()->pageCurl()->inputTime, 0.1);
    picture("stack-reveal");
    for (int i = 0; i < 20; ++i) ui.advanceBy(0.1);
    EXPECT_FALSE(stack->revealGroup());
    EXPECT_FALSE(stack->stackElementForItem("photo-5") &&
                 stack->stackElementForItem("photo-5")->currentState() == StackElementState::InStack);

    // Cancel: the pile comes down and the container goes.
    controller->setCurrentMode(FNController::kSelectionMode, true);
    for (int i = 0; i < 20; ++i) ui.advanceBy(0.1);
    EXPECT_EQ(stack->elementCount(), 0u);
    EXPECT_FALSE(controller->stackContainerView());
    EXPECT_TRUE(controller->selectedItems.empty());
    EXPECT_FALSE(tile(6).iconInCorner(2));
}

TEST_F(FNShelfTest, PushAndPopEditModeOverThePagedViewer) {
    addPhotos(3);
    launch();
    controller->beginTouchTile(tile(1));
    controller->endTouchTile(tile(1));
    ui.advanceBy(0.5);
    controller->pushEditMode();
    ui.advanceBy(0.5);
    auto container = controller->stackContainerView();
    ASSERT_TRUE(container);
    EXPECT_FALSE(container->isHidden());  // the page was fitted already: the block ran at once
    EXPECT_EQ(controller->currentMode(), FNController::kSelectionMode);
    controller->popEditMode();
    ui.advanceBy(2.0);
    EXPECT_FALSE(controller->pageController()->view()->isHidden());
    EXPECT_TRUE(controller->highlightedTile()->isReviewed());
}

}  // namespace

namespace {

struct PrintRecorder : FNShelfTilePrintDelegate {
    int finished = 0;
    void tileDidFinishPrintAnimation(FNShelfTile&) override { ++finished; }
};

TEST_F(FNShelfTest, PrintingAgainRunsTheAnimationWithoutASecondPreparationAndTellsTheDelegate) {
    addPhotos(2);
    launch();
    auto recorder = std::make_shared<PrintRecorder>();
    tile(1).animatePrinting(recorder);
    ui.advanceBy(1.0);
    ASSERT_TRUE(tile(1).isPrinting());
    auto printing = tile(1).printingView();
    tile(1).animatePrinting(recorder);  // again, while printing
    EXPECT_EQ(tile(1).printingView(), printing);
    ui.advanceBy(2.0);
    EXPECT_TRUE(tile(1).isPrinting());  // the blocks started again
    ui.advanceBy(0.8);
    EXPECT_FALSE(tile(1).isPrinting());
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(tile(1).center(), FNShelfTile::centerForIndex(1, true));
}

TEST_F(FNShelfTest, ATouchOnACornerIconWithAnActionRaisesItsEventNotATouchUp) {
    addPhotos(1);
    launch();
    enterEdit();
    auto& t = tile(0);
    controller->selectTile(t);  // the badge sits in corner 2
    ASSERT_TRUE(t.iconInCorner(2));
    int corner = 0, ends = 0;
    t.addAction([&](Control&) { ++corner; }, FNShelfTile::cornerTouchEvent(2));
    t.addAction([&](Control&) { ++ends; }, FNShelfTile::cornerEndEvents(2) & ~ControlEvent::TouchDown);
    auto modeBefore = controller->currentMode();
    Rect badge = t.iconInCorner(2)->frame();
    QPoint at(int(badge.midX()), int(badge.midY()));
    QTest::mousePress(t.widget(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(t.widget(), Qt::LeftButton, {}, at);
    ui.settle();
    EXPECT_EQ(corner, 2);  // the touch, then the end mask holds the corner's bit too
    EXPECT_GE(ends, 1);
    EXPECT_TRUE(t.isSelected());  // no touch-down or touch-up reached the controller
    EXPECT_EQ(controller->currentMode(), modeBefore);
}

TEST_F(FNShelfTest, PinchingTheVisiblePageHidesTheShelf) {
    addPhotos(2);
    launch();
    controller->beginTouchTile(tile(0));
    controller->endTouchTile(tile(0));
    ui.advanceBy(0.5);
    ASSERT_TRUE(controller->isShelfVisible());
    NotificationCenter::defaultCenter().post(FNTileWillBeginZoomingNotification, &tile(1));  // not a page
    ui.advanceBy(0.3);
    EXPECT_TRUE(controller->isShelfVisible());
    NotificationCenter::defaultCenter().post(FNTileWillBeginZoomingNotification, controller->visibleTileController().get());
    ui.advanceBy(0.3);
    EXPECT_FALSE(controller->isShelfVisible());
}

}  // namespace
