#include "Media/ImageOrientation.h"
#include "Media/JPEGCodec.h"
#include "Media/MediaError.h"
#include "Media/PixelBufferPool.h"
#include "Media/ThumbnailGenerator.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

std::shared_ptr<PixelBuffer> gradient(int w, int h) {
    auto buffer = *PixelBuffer::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = buffer->baseAddress() + y * buffer->bytesPerRow() + 4 * x;
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = 128;
            p[3] = 255;
        }
    return buffer;
}

// Patches the frame size in the first SOF marker of a JPEG.
Data withFrameSize(Data jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            return jpeg;
        }
    ADD_FAILURE() << "no SOF marker";
    return jpeg;
}

}  // namespace

TEST(PixelBuffer, GeometryIsCheckedBeforeAllocation) {
    EXPECT_TRUE(PixelBuffer::make(16384, 2));
    EXPECT_TRUE(PixelBuffer::make(16385, 2).error().is(kMediaErrorDomain, int(MediaErrorCode::ImageTooLarge)));
    EXPECT_TRUE(PixelBuffer::make(0, 2).error().is(kMediaErrorDomain, int(MediaErrorCode::InvalidImage)));
    std::vector<std::uint8_t> memory(64 * 4 * 10);
    auto shortOne = PixelBuffer::wrap(64, 11, 64 * 4, memory.data(), memory.size(), nullptr);
    EXPECT_FALSE(shortOne);
    auto narrowStride = PixelBuffer::wrap(64, 10, 63 * 4, memory.data(), memory.size(), nullptr);
    EXPECT_FALSE(narrowStride);
    EXPECT_TRUE(PixelBuffer::wrap(64, 10, 64 * 4, memory.data(), memory.size(), nullptr));
}

TEST(PixelBufferPool, ReturnedBuffersAreReused) {
    auto pool = *PixelBufferPool::make(32, 16, 3);
    EXPECT_EQ(pool->freeBufferCount(), 3);
    const std::uint8_t* first;
    {
        auto buffer = *pool->createPixelBuffer();
        first = buffer->baseAddress();
        buffer->attachments().set("k", Value(1));
        EXPECT_EQ(pool->freeBufferCount(), 2);
    }
    EXPECT_EQ(pool->freeBufferCount(), 3);
    auto again = *pool->createPixelBuffer();
    EXPECT_EQ(again->baseAddress(), first);
    EXPECT_TRUE(again->attachments().empty());
    pool.reset();  // a buffer may outlive its pool
    EXPECT_EQ(again->width(), 32);
}

TEST(JPEGCodec, RoundTripKeepsSizeAndPicture) {
    auto source = gradient(320, 240);
    auto jpeg = JPEGCodec::encode(*source);
    ASSERT_TRUE(jpeg);
    auto decoded = JPEGCodec::decode(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->width(), 320);
    EXPECT_EQ((*decoded)->height(), 240);
    const auto* a = source->baseAddress() + 120 * source->bytesPerRow() + 4 * 160;
    const auto* b = (*decoded)->baseAddress() + 120 * (*decoded)->bytesPerRow() + 4 * 160;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 6);
}

TEST(JPEGCodec, BadPhotoDataIsADecodeFailure) {
    auto jpeg = *JPEGCodec::encode(*gradient(64, 48));
    struct Case {
        const char* name;
        Data data;
        MediaErrorCode code;
    };
    Data truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    Case cases[] = {
        {"empty", {}, MediaErrorCode::InvalidImage},
        {"not JPEG", Data(200, 0x41), MediaErrorCode::InvalidImage},
        {"truncated", truncated, MediaErrorCode::InvalidImage},
        {"side above 16384", withFrameSize(jpeg, 20000, 48), MediaErrorCode::ImageTooLarge},
        {"both sides huge", withFrameSize(jpeg, 30000, 30000), MediaErrorCode::ImageTooLarge},
        {"zero height", withFrameSize(jpeg, 64, 0), MediaErrorCode::InvalidImage},
    };
    for (auto& c : cases) {
        auto result = JPEGCodec::decode(c.data);
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().is(kMediaErrorDomain, int(c.code))) << c.name << ": " << result.error().description();
    }
}

TEST(ThumbnailGenerator, FitsTheSideAndTurnsUpright) {
    auto source = gradient(400, 300);
    auto thumbnail = ThumbnailGenerator::make(*source, ImageOrientation::Right, 100);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->previewImage->width(), 100);
    EXPECT_EQ(thumbnail->previewImage->height(), 75);
    EXPECT_EQ(thumbnail->previewImage->attachments().integer(kImageOrientationAttachment), 6);
    auto upright = *JPEGCodec::decode(thumbnail->previewJPEG);
    EXPECT_EQ(upright->width(), 75);
    EXPECT_EQ(upright->height(), 100);
}

TEST(ImageOrientation, FollowsPositionAndDeviceOrientation) {
    EXPECT_EQ(imageOrientationForCapture(CaptureDevicePosition::Back, CaptureOrientation::Portrait), ImageOrientation::Right);
    EXPECT_EQ(imageOrientationForCapture(CaptureDevicePosition::Front, CaptureOrientation::Portrait),
              ImageOrientation::LeftMirrored);
    EXPECT_EQ(imageOrientationForCapture(CaptureDevicePosition::Back, CaptureOrientation::LandscapeLeft),
              ImageOrientation::Down);
}
