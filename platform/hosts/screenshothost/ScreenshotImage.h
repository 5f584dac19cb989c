// A captured screen as 8-bit RGB rows, and what the screenshot service does
// with it: scale it to fit a size (aspect kept, never enlarged) and code it
// as PNG (libpng 1.6).
//
//   auto frame = ScreenCapture::captureScreen();                 // Expected<ScreenshotImage>
//   auto small = scaledToFit(*frame, 400, 300);                   // at most 400 x 300
//   auto png = encodePNG(small);                                  // Expected<vorn::Data>
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <vector>

namespace vorn::screenshot {

inline constexpr const char* kScreenshotErrorDomain = "OVKScreenshotServiceErrorDomain";

struct ScreenshotImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, top row first
};

// The largest size inside (maxWidth, maxHeight) with the image's aspect; the
// image's own size when it already fits. Each side is at least 1.
std::pair<std::uint32_t, std::uint32_t> fittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxWidth,
                                                   std::uint32_t maxHeight);
// Area-averaged down-scaling to fittedSize.
ScreenshotImage scaledToFit(const ScreenshotImage& image, std::uint32_t maxWidth, std::uint32_t maxHeight);

// Fast compression by default: screen observation wants frames, not bytes.
Expected<Data> encodePNG(const ScreenshotImage& image, int compressionLevel = 1);
// 8-bit RGB or RGBA (alpha dropped), grey, or palette PNGs; up to 16384 pixels a side.
Expected<ScreenshotImage> decodePNG(const Data& png);

}  // namespace vorn::screenshot
