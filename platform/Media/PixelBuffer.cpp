#include "Media/PixelBuffer.h"

#include "Media/MediaError.h"

#include <cstring>
#include <limits>

namespace vorn {

namespace {
constexpr std::size_t kRowAlignment = 64;
}

Expected<void> validateImageGeometry(int width, int height) {
    if (width < 1 || height < 1) return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Image has no pixels"));
    if (width > kMaxImageSide || height > kMaxImageSide)
        return makeUnexpected(mediaError(MediaErrorCode::ImageTooLarge, "Image side exceeds 16384 pixels"));
    return {};
}

std::size_t PixelBuffer::minimumBytesPerRow(int width, PixelFormat format) {
    if (width < 1) return 0;
    std::size_t perPixel = format == PixelFormat::BGRA32 ? 4 : 1;
    if (static_cast<std::size_t>(width) > std::numeric_limits<std::size_t>::max() / perPixel) return 0;
    return static_cast<std::size_t>(width) * perPixel;
}

std::size_t PixelBuffer::frameSize(int height, std::size_t bytesPerRow, PixelFormat format) {
    if (height < 1 || bytesPerRow == 0) return 0;
    std::size_t rows = static_cast<std::size_t>(height);
    if (format == PixelFormat::NV12FullRange) rows += (rows + 1) / 2;  // chroma plane
    if (rows > std::numeric_limits<std::size_t>::max() / bytesPerRow) return 0;
    return rows * bytesPerRow;
}

PixelBuffer::PixelBuffer(int width, int height, std::size_t bytesPerRow, PixelFormat format)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), format_(format) {}

Expected<std::shared_ptr<PixelBuffer>> PixelBuffer::make(int width, int height, PixelFormat format) {
    if (auto ok = validateImageGeometry(width, height); !ok) return makeUnexpected(ok.error());
    std::size_t row = minimumBytesPerRow(width, format);
    row = (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    std::size_t size = frameSize(height, row, format);
    if (size == 0) return makeUnexpected(mediaError(MediaErrorCode::ImageTooLarge, "Image byte count overflows"));
    auto buffer = std::make_shared<PixelBuffer>(width, height, row, format);
    buffer->storage_.assign(size, 0);
    buffer->base_ = buffer->storage_.data();
    buffer->size_ = size;
    return buffer;
}

Expected<std::shared_ptr<PixelBuffer>> PixelBuffer::wrap(int width, int height, std::size_t bytesPerRow,
                                                         std::uint8_t* base, std::size_t size,
                                                         std::shared_ptr<void> backing, PixelFormat format) {
    if (auto ok = validateImageGeometry(width, height); !ok) return makeUnexpected(ok.error());
    std::size_t needed = frameSize(height, bytesPerRow, format);
    if (!base || bytesPerRow < minimumBytesPerRow(width, format) || needed == 0 || size < needed)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Buffer is shorter than stride times height"));
    auto buffer = std::make_shared<PixelBuffer>(width, height, bytesPerRow, format);
    buffer->backing_ = std::move(backing);
    buffer->base_ = base;
    buffer->size_ = size;
    return buffer;
}

Expected<std::shared_ptr<PixelBuffer>> PixelBuffer::copy() const {
    auto result = make(width_, height_, format_);
    if (!result) return result;
    auto& out = **result;
    std::size_t rows = format_ == PixelFormat::NV12FullRange ? height_ + (height_ + 1) / 2 : height_;
    std::size_t rowBytes = minimumBytesPerRow(width_, format_);
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(out.base_ + y * out.bytesPerRow_, base_ + y * bytesPerRow_, rowBytes);
    out.attachments_ = attachments_;
    return result;
}

}  // namespace vorn
