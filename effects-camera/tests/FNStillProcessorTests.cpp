#include "FNStillProcessor.h"

#include "Media/JPEGCodec.h"
#include "Media/MotionController.h"
#include "Photos/AssetsSaver.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// Renders by inverting red; returns nothing in "grid mode"; can hold renders back.
struct FakeRenderer : FNStillRenderer {
    std::atomic<bool> gridMode{false};
    std::atomic<bool> badOutput{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool gate = true;
    std::atomic<int> rendered{0};

    std::shared_ptr<PixelBuffer> createRenderedPixelBufferWithBuffer(const PixelBuffer& buffer) override {
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return gate; });
        }
        ++rendered;
        if (gridMode) return nullptr;
        if (badOutput) return *PixelBuffer::make(buffer.width(), buffer.height(), PixelFormat::NV12FullRange);
        auto out = *buffer.copy();
        for (std::size_t y = 0; y < std::size_t(out->height()); ++y)
            for (int x = 0; x < out->width(); ++x) out->baseAddress()[y * out->bytesPerRow() + 4 * x + 2] ^= 0xFF;
        return out;
    }
    void hold() {
        std::lock_guard lock(mutex);
        gate = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            gate = true;
        }
        cv.notify_all();
    }
};

struct FNStillProcessorTest : ::testing::Test {
    TestRunLoop loop;
    fs::path root = fs::temp_directory_path() / ("fn-still-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();
    std::shared_ptr<PhotoLibrary> library;
    std::vector<bool> abilities;
    std::shared_ptr<FNStillProcessor> processor;

    void SetUp() override {
        fs::remove_all(root);
        VornRoot::setPath(root.string());
        PhotoLibrary::resetSharedPhotoLibrary();
        library = PhotoLibrary::sharedPhotoLibrary();
        processor = std::make_shared<FNStillProcessor>(renderer, AssetsSaver::sharedAssetsSaver(), [] { return true; },
                                                       [this](bool can) { abilities.push_back(can); });
    }
    void TearDown() override {
        renderer->release();
        settle();
        PhotoLibrary::resetSharedPhotoLibrary();
        VornRoot::setPath("");
        fs::remove_all(root);
    }
    // Lets the global queue, the main queue and the library's queue finish.
    void settle() {
        DispatchQueue::global().drain();
        loop.runUntilIdle();
        library->drain();
        loop.runUntilIdle();
    }
    std::shared_ptr<StillImageResult> result(Data photo) {
        auto r = std::make_shared<StillImageResult>();
        r->photoFileData = std::move(photo);
        r->metadata = {{"PixelWidth", Value(64)}, {"CaptureSessionIdentifier", Value(3)}};
        return r;
    }
    std::shared_ptr<StillImageRequest> request() {
        return FNStillProcessor::makeRequest({}, *MotionController::make(), {1});
    }
    std::size_t savedCount() {
        return library->fetchAssets({*Predicate::make("savedAssetType = %d", {Value(1)})})->count();
    }
    Data goodJPEG() { return *JPEGCodec::encode(**PixelBuffer::make(64, 48)); }
};

}  // namespace

TEST_F(FNStillProcessorTest, RequestCarriesTheTableSettings) {
    auto motion = MotionController::make();
    motion->setCaptureOrientation(CaptureOrientation::LandscapeLeft);
    auto r = FNStillProcessor::makeRequest({}, *motion, {0});
    EXPECT_EQ(r->captureDevice, 0);
    EXPECT_EQ(r->captureOrientation, CaptureOrientation::LandscapeLeft);
    EXPECT_TRUE(r->highResolutionStill && r->madeByThisApplication && r->audioForCapture);
    EXPECT_FALSE(r->squareCrop || r->portraitEffect || r->automaticDualCameraFusion);
    EXPECT_EQ(r->flashMode + r->hdrMode + r->livePhotoMode + r->captureMode + r->temporaryPersistenceOptions, 0);
    EXPECT_EQ(r->persistenceOptions, 2);
}

TEST_F(FNStillProcessorTest, RenderedStillIsSavedAsTypeOneWithItsThumbnail) {
    processor->stillImageRequest(request(), result(goodJPEG()));
    settle();
    ASSERT_EQ(savedCount(), 1u);
    EXPECT_EQ(processor->currentImagesInflight(), 0);
    EXPECT_EQ(abilities, (std::vector<bool>{true, true}));
    auto asset = library->fetchAssets({})->objectAtIndex(0);
    EXPECT_EQ(asset->pixelWidth(), 64);
    EXPECT_EQ(asset->orientation(), int(ImageOrientation::LeftMirrored));  // front camera, portrait
    auto photo = *JPEGCodec::decode(*readFile(library->originalPath(*asset)));
    EXPECT_GT(photo->baseAddress()[2], 200);  // the effect was applied
    EXPECT_TRUE(fs::exists(library->thumbnailPath(*asset)));
}

TEST_F(FNStillProcessorTest, FailuresSaveNothingAndRestoreTheCount) {
    LogCapture logs;
    Data good = goodJPEG();
    struct Case {
        const char* name;
        Data photo;
        bool grid;
        bool badOutput;
    } cases[] = {
        {"photo data does not decode", Data(300, 0x42), false, false},
        {"truncated photo data", Data(good.begin(), good.begin() + 100), false, false},
        {"grid mode renders nothing", goodJPEG(), true, false},
        {"JPEG encoding fails", goodJPEG(), false, true},
    };
    for (auto& c : cases) {
        renderer->gridMode = c.grid;
        renderer->badOutput = c.badOutput;
        processor->stillImageRequest(request(), result(c.photo));
        settle();
        EXPECT_EQ(processor->currentImagesInflight(), 0) << c.name;
        EXPECT_EQ(savedCount(), 0u) << c.name;
    }
    EXPECT_TRUE(logs.contains("Error while encoding JPEG: 3"));
}

TEST_F(FNStillProcessorTest, FiveStillsInFlightGiveNoUntilOneIsRendered) {
    renderer->hold();
    for (int i = 0; i < 5; ++i) processor->stillImageRequest(request(), result(goodJPEG()));
    loop.runUntilIdle();
    ASSERT_EQ(abilities.size(), 5u);
    EXPECT_EQ(abilities, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(processor->currentImagesInflight(), 5);
    renderer->release();
    settle();
    EXPECT_EQ(abilities[5], true);
    EXPECT_EQ(processor->currentImagesInflight(), 0);
    EXPECT_EQ(savedCount(), 5u);
}
