#include "Photos/AssetsSaver.h"
#include "Photos/ImageManager.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/PhotoStreamConnection.h"
#include "Photos/PhotosError.h"

#include "Media/JPEGCodec.h"
#include "Media/ThumbnailGenerator.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

struct ChangeRecorder : PhotoLibraryChangeObserver {
    std::mutex mutex;
    std::vector<PhotoLibraryChange> changes;
    void photoLibraryDidChange(const PhotoLibraryChange& change) override {
        std::lock_guard lock(mutex);
        changes.push_back(change);
    }
};

Data photoJPEG(int w, int h) {
    auto buffer = *PixelBuffer::make(w, h);
    for (std::size_t i = 0; i < buffer->dataSize(); i += 4) buffer->baseAddress()[i + 2] = 200;
    return *JPEGCodec::encode(*buffer);
}

struct PhotoLibraryTest : ::testing::Test {
    TestRunLoop loop;
    fs::path root = fs::temp_directory_path() / ("photos-test-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<PhotoLibrary> library;
    std::shared_ptr<AssetsSaver> saver;
    std::shared_ptr<ChangeRecorder> recorder = std::make_shared<ChangeRecorder>();
    FetchOptions ours{*Predicate::make("savedAssetType = %d", {Value(1)})};

    void SetUp() override {
        fs::remove_all(root);
        VornRoot::setPath(root.string());
        setenv("VORN_USER", "tester", 1);
        PhotoLibrary::resetSharedPhotoLibrary();
        library = PhotoLibrary::sharedPhotoLibrary();
        ASSERT_FALSE(library->openError());
        saver = AssetsSaver::sharedAssetsSaver();
        library->registerChangeObserver(recorder);
    }
    void TearDown() override {
        library->drain();
        PhotoLibrary::resetSharedPhotoLibrary();
        VornRoot::setPath("");
        unsetenv("VORN_USER");
        fs::remove_all(root);
    }

    std::string save(std::int64_t type, int w = 64, int h = 48) {
        std::optional<std::string> saved;
        CameraPhotoProperties photo;
        photo.jpeg = photoJPEG(w, h);
        auto thumb = *ThumbnailGenerator::make(**JPEGCodec::decode(photo.jpeg), ImageOrientation::Up, 32);
        photo.previewImage = thumb.previewImage;
        photo.previewJPEG = thumb.previewJPEG;
        saver->saveCameraImage(photo, {{"PixelWidth", Value(std::int64_t(w))}}, {{kSavedAssetTypeKey, Value(type)}},
                               [&](std::optional<std::string> uuid, std::optional<Error>) { saved = uuid; });
        library->drain();
        return saved.value_or("");
    }
};

}  // namespace

TEST(Predicate, BecomesBoundConditionsOrAnError) {
    auto p = Predicate::make("savedAssetType = %d AND pixelWidth >= 10", {Value(1)});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sqlCondition(), "savedAssetType = ? AND pixelWidth >= ?");
    ASSERT_EQ(p->bindings().size(), 2u);
    EXPECT_EQ(p->bindings()[0], Value(1));
    struct Case {
        const char* format;
        std::vector<Value> arguments;
    } bad[] = {
        {"savedAssetType = 1; DROP TABLE assets", {}},
        {"savedAssetType = 1 OR 1 = 1", {}},
        {"fileName = %@", {Value("x")}},
        {"savedAssetType = %d", {Value("1 OR 1=1")}},
        {"savedAssetType = %d", {}},
        {"savedAssetType = %d", {Value(1), Value(2)}},
        {"uuid = 5", {}},
        {"", {}},
    };
    for (auto& c : bad) {
        auto result = Predicate::make(c.format, c.arguments);
        ASSERT_FALSE(result) << c.format;
        EXPECT_EQ(result.error().code, int(PhotosErrorCode::InvalidPredicate)) << c.format;
    }
}

TEST_F(PhotoLibraryTest, SavedPhotoLandsAtomicallyWithARowAndAChange) {
    auto empty = *library->fetchAssets(ours);
    std::string uuid = save(1);
    ASSERT_FALSE(uuid.empty());
    std::string folder = *VornRoot::userLibraryFolder("tester") + "/Photos";
    EXPECT_EQ(library->folder(), folder);
    EXPECT_TRUE(fileExists(folder + "/Originals/" + uuid + ".jpg"));
    EXPECT_TRUE(fileExists(folder + "/Thumbnails/" + uuid + ".jpg"));
    EXPECT_TRUE(fileExists(folder + "/Photos.sqlite-wal"));

    ASSERT_EQ(recorder->changes.size(), 1u);
    auto details = recorder->changes[0].changeDetailsForFetchResult(empty);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->insertedIndexes, std::vector<std::size_t>{0});
    auto& asset = *details->fetchResultAfterChanges.objectAtIndex(0);
    EXPECT_EQ(asset.uuid(), uuid);
    EXPECT_EQ(asset.savedAssetType(), 1);
    EXPECT_EQ(asset.pixelWidth(), 64);
    EXPECT_TRUE(asset.inFlightImage());
}

TEST_F(PhotoLibraryTest, FetchFindsOnlyTheAskedTypeInSavingOrder) {
    std::string a = save(1), other = save(2), b = save(1);
    auto result = *library->fetchAssets(ours);
    ASSERT_EQ(result.count(), 2u);
    EXPECT_EQ(result.objectAtIndex(0)->uuid(), a);
    EXPECT_EQ(result.objectAtIndex(1)->uuid(), b);
    // A change that leaves our result alone gives no details for it.
    auto before = result;
    save(2);
    EXPECT_FALSE(recorder->changes.back().changeDetailsForFetchResult(before));
    // Rows survive a reopen.
    PhotoLibrary::resetSharedPhotoLibrary();
    auto reopened = *PhotoLibrary::openAtFolder(library->folder());
    EXPECT_EQ(reopened->fetchAssets(ours)->count(), 2u);
    EXPECT_EQ(reopened->fetchAssets({})->count(), 4u);
}

TEST_F(PhotoLibraryTest, BadPhotoDataSavesNothing) {
    std::optional<Error> error;
    bool called = false;
    saver->saveCameraImage({Data(100, 7), 100, nullptr, {}, 1}, {}, {{kSavedAssetTypeKey, Value(1)}},
                           [&](std::optional<std::string> uuid, std::optional<Error> e) {
                               called = true;
                               EXPECT_FALSE(uuid);
                               error = e;
                           });
    library->drain();
    EXPECT_TRUE(called);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, int(PhotosErrorCode::InvalidImage));
    EXPECT_EQ(library->fetchAssets({})->count(), 0u);
    EXPECT_TRUE(recorder->changes.empty());
    EXPECT_TRUE(fs::is_empty(library->folder() + "/Originals"));
}

TEST_F(PhotoLibraryTest, DeletionInAChangeBlockRemovesRowsFilesAndAlbums) {
    std::string a = save(1), b = save(1);
    library->performChanges([&](PhotoLibraryChangeRequest& r) { r.addAssetsToAlbum("Trip", {a}); },
                            [](bool ok, std::optional<Error>) { EXPECT_TRUE(ok); });
    library->drain();
    EXPECT_EQ(library->albumCountContainingAssets({a, b}), 1u);
    EXPECT_EQ(library->albumCountContainingAssets({b}), 0u);

    auto before = *library->fetchAssets(ours);
    bool succeeded = false;
    library->performChanges([&](PhotoLibraryChangeRequest& r) { r.deleteAssets({a, "NOT-THERE"}); },
                            [&](bool ok, std::optional<Error>) { succeeded = ok; });
    library->drain();
    EXPECT_TRUE(succeeded);
    auto details = recorder->changes.back().changeDetailsForFetchResult(before);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->removedIndexes, std::vector<std::size_t>{0});
    EXPECT_EQ(details->fetchResultAfterChanges.count(), 1u);
    EXPECT_FALSE(fileExists(library->folder() + "/Originals/" + a + ".jpg"));
    EXPECT_TRUE(fileExists(library->folder() + "/Originals/" + b + ".jpg"));
    EXPECT_EQ(library->albumCountContainingAssets({a}), 0u);
}

TEST_F(PhotoLibraryTest, UnregisteredObserverHearsNothing) {
    library->unregisterChangeObserver(recorder.get());
    save(1);
    EXPECT_TRUE(recorder->changes.empty());
}

TEST_F(PhotoLibraryTest, ImageManagerCachesThumbnailsAndReportsBadFiles) {
    save(1, 400, 300);
    auto asset = library->fetchAssets(ours)->objectAtIndex(0);
    auto manager = ImageManager::defaultManager();
    std::shared_ptr<PixelBuffer> tile;
    manager->requestImage(asset, 100, 100, ImageContentMode::AspectFit, {}, [&](auto image, const Dictionary&) { tile = image; });
    manager->drain();
    loop.runUntilIdle();
    ASSERT_TRUE(tile);
    EXPECT_EQ(std::max(tile->width(), tile->height()), 100);
    EXPECT_EQ(manager->cachedImageCount(), 1u);
    auto again = manager->imageForAsset(*asset, 100, 100, ImageContentMode::AspectFit);
    EXPECT_EQ(again->get(), tile.get());

    auto full = manager->imageForAsset(*asset, 800, 800, ImageContentMode::AspectFill);  // from the original
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)->width(), 1067);
    EXPECT_EQ((*full)->height(), 800);

    ASSERT_TRUE(writeFileAtomically(library->originalPath(*asset), Data(64, 0xFF)));
    Dictionary info;
    manager->requestImage(asset, 1000, 1000, ImageContentMode::AspectFit, {true},
                          [&](auto image, const Dictionary& i) {
                              EXPECT_FALSE(image);
                              info = i;
                          });
    EXPECT_TRUE(info.dictionary("Error"));
}

TEST(PhotoStreamConnection, RunsAgainOnceEveryTokenIsBack) {
    auto& stream = PhotoStreamConnection::sharedConnection();
    auto a = stream.pause();
    auto b = stream.pause();
    EXPECT_TRUE(stream.isPaused());
    stream.resume(a);
    stream.resume(a);  // twice changes nothing
    EXPECT_TRUE(stream.isPaused());
    stream.resume({12345});
    stream.resume(b);
    EXPECT_FALSE(stream.isPaused());
}
