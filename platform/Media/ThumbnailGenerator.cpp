#include "Media/ThumbnailGenerator.h"

#include "Media/JPEGCodec.h"
#include "Media/MediaError.h"

#include <libyuv.h>

#include <algorithm>
#include <climits>

namespace vorn {

namespace {

Expected<void> checkBGRA(const PixelBuffer& buffer) {
    if (buffer.pixelFormat() != PixelFormat::BGRA32 || buffer.bytesPerRow() > static_cast<std::size_t>(INT_MAX))
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Thumbnails are made from BGRA buffers"));
    return {};
}

int stride(const PixelBuffer& b) { return static_cast<int>(b.bytesPerRow()); }

}  // namespace

Expected<std::shared_ptr<PixelBuffer>> ThumbnailGenerator::scaleToFit(const PixelBuffer& source, int width, int height) {
    if (auto ok = checkBGRA(source); !ok) return makeUnexpected(ok.error());
    if (auto ok = validateImageGeometry(width, height); !ok) return makeUnexpected(ok.error());
    double scale = std::min(double(width) / source.width(), double(height) / source.height());
    int w = std::max(1, static_cast<int>(source.width() * scale + 0.5));
    int h = std::max(1, static_cast<int>(source.height() * scale + 0.5));
    auto out = PixelBuffer::make(w, h);
    if (!out) return out;
    // libyuv names byte order little-endian: its "ARGB" is B, G, R, A in memory.
    if (libyuv::ARGBScale(source.baseAddress(), stride(source), source.width(), source.height(), (*out)->baseAddress(),
                          stride(**out), w, h, libyuv::kFilterBox) != 0)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Scaling failed"));
    return out;
}

Expected<std::shared_ptr<PixelBuffer>> ThumbnailGenerator::upright(const PixelBuffer& source, ImageOrientation orientation) {
    if (auto ok = checkBGRA(source); !ok) return makeUnexpected(ok.error());
    const PixelBuffer* input = &source;
    std::shared_ptr<PixelBuffer> mirrored;
    bool mirror = orientation == ImageOrientation::UpMirrored || orientation == ImageOrientation::DownMirrored ||
                  orientation == ImageOrientation::LeftMirrored || orientation == ImageOrientation::RightMirrored;
    if (mirror) {
        auto m = PixelBuffer::make(source.width(), source.height());
        if (!m) return m;
        libyuv::ARGBMirror(source.baseAddress(), stride(source), (*m)->baseAddress(), stride(**m), source.width(),
                           source.height());
        mirrored = std::move(*m);
        input = mirrored.get();
    }
    libyuv::RotationMode mode = libyuv::kRotate0;
    switch (orientation) {
    case ImageOrientation::Up:
    case ImageOrientation::UpMirrored: mode = libyuv::kRotate0; break;
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored: mode = libyuv::kRotate180; break;
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored: mode = libyuv::kRotate90; break;
    case ImageOrientation::Left:
    case ImageOrientation::RightMirrored: mode = libyuv::kRotate270; break;
    }
    if (mode == libyuv::kRotate0) return mirrored ? Expected<std::shared_ptr<PixelBuffer>>(mirrored) : source.copy();
    bool quarter = mode == libyuv::kRotate90 || mode == libyuv::kRotate270;
    auto out = PixelBuffer::make(quarter ? input->height() : input->width(), quarter ? input->width() : input->height());
    if (!out) return out;
    if (libyuv::ARGBRotate(input->baseAddress(), stride(*input), (*out)->baseAddress(), stride(**out), input->width(),
                           input->height(), mode) != 0)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Rotation failed"));
    return out;
}

Expected<Thumbnail> ThumbnailGenerator::make(const PixelBuffer& source, ImageOrientation orientation, int maxSide) {
    auto scaled = scaleToFit(source, maxSide, maxSide);
    if (!scaled) return makeUnexpected(scaled.error());
    (*scaled)->attachments().set(kImageOrientationAttachment, Value(static_cast<std::int64_t>(orientation)));
    auto turned = upright(**scaled, orientation);
    if (!turned) return makeUnexpected(turned.error());
    auto jpeg = JPEGCodec::encode(**turned);
    if (!jpeg) return makeUnexpected(jpeg.error());
    return Thumbnail{std::move(*scaled), std::move(*jpeg)};
}

}  // namespace vorn
