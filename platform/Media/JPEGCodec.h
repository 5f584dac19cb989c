// JPEG stills through libturbojpeg: decode into BGRA pixel buffers and encode
// BGRA buffers at the house's one fixed quality.
//
//   auto buffer = JPEGCodec::decode(fileData);     // Expected<shared_ptr<PixelBuffer>>
//   auto jpeg = JPEGCodec::encode(**buffer);       // Expected<Data>
//
// Photo data is outside input: the header is read first and its sides (at
// most 16384) and byte counts (no overflow) checked before anything is
// allocated; a bad header or truncated data is an InvalidImage error.
// Thread-safe (each call has its own codec handle).
#pragma once

#include "Media/PixelBuffer.h"

#include <span>

namespace vorn {

struct JPEGHeader {
    int width = 0;
    int height = 0;
};

class JPEGCodec {
public:
    static constexpr int kQuality = 92;  // the one quality every still is written at

    static Expected<JPEGHeader> readHeader(std::span<const std::uint8_t> data);
    static Expected<std::shared_ptr<PixelBuffer>> decode(std::span<const std::uint8_t> data);
    static Expected<Data> encode(const PixelBuffer& buffer, int quality = kQuality);
};

}  // namespace vorn
