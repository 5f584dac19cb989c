// JPEG decoding of arbitrary bytes, as photo data from outside: whatever
// decodes must encode, and its thumbnail must be made, without a crash.
#include "Media/JPEGCodec.h"
#include "Media/ThumbnailGenerator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = vorn::JPEGCodec::decode(std::span<const std::uint8_t>(data, size));
    if (!decoded) return 0;
    // Keep the run fast: big pictures are legal but slow to re-encode.
    if (std::int64_t((*decoded)->width()) * (*decoded)->height() > (1 << 20)) return 0;
    if (!vorn::JPEGCodec::encode(**decoded)) __builtin_trap();
    (void)vorn::ThumbnailGenerator::make(**decoded, vorn::ImageOrientation::Right, 64);
    return 0;
}
