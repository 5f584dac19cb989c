// Small previews of a still through libyuv: a BGRA image scaled to fit a
// square of the library's thumbnail side (keeping its aspect), and the same
// image turned upright by its orientation and encoded as JPEG.
//
//   auto thumbnail = ThumbnailGenerator::make(rendered, ImageOrientation::Right, 256);
//   // thumbnail->previewImage carries kImageOrientationAttachment; previewJPEG is upright
#pragma once

#include "Media/ImageOrientation.h"
#include "Media/PixelBuffer.h"

namespace vorn {

inline constexpr const char* kImageOrientationAttachment = "Orientation";

struct Thumbnail {
    std::shared_ptr<PixelBuffer> previewImage;
    Data previewJPEG;
};

class ThumbnailGenerator {
public:
    static Expected<Thumbnail> make(const PixelBuffer& source, ImageOrientation orientation, int maxSide);

    // A BGRA copy of source scaled to fit width x height (aspect kept, at least 1 x 1).
    static Expected<std::shared_ptr<PixelBuffer>> scaleToFit(const PixelBuffer& source, int width, int height);
    // source turned so that it shows upright (mirrored orientations are mirrored back).
    static Expected<std::shared_ptr<PixelBuffer>> upright(const PixelBuffer& source, ImageOrientation orientation);
};

}  // namespace vorn
