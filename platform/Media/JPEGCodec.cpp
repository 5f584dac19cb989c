#include "Media/JPEGCodec.h"

#include "Media/MediaError.h"

#include <turbojpeg.h>

#include <climits>

namespace vorn {

namespace {

struct Handle {
    explicit Handle(int kind) : tj(tjInitDecompress()) {
        if (kind == 1) {
            tjDestroy(tj);
            tj = tjInitCompress();
        }
    }
    ~Handle() {
        if (tj) tjDestroy(tj);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    tjhandle tj;
};

std::string lastError(tjhandle tj) {
    const char* text = tjGetErrorStr2(tj);
    return text ? text : "unknown JPEG error";
}

}  // namespace

Expected<JPEGHeader> JPEGCodec::readHeader(std::span<const std::uint8_t> data) {
    if (data.size() < 4 || data.size() > ULONG_MAX || data[0] != 0xFF || data[1] != 0xD8)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Not JPEG data"));
    Handle handle(0);
    if (!handle.tj) return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "JPEG decoder unavailable"));
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.tj, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "Bad JPEG header: " + lastError(handle.tj)));
    if (auto ok = validateImageGeometry(width, height); !ok) return makeUnexpected(ok.error());
    return JPEGHeader{width, height};
}

Expected<std::shared_ptr<PixelBuffer>> JPEGCodec::decode(std::span<const std::uint8_t> data) {
    auto header = readHeader(data);
    if (!header) return makeUnexpected(header.error());
    auto buffer = PixelBuffer::make(header->width, header->height);
    if (!buffer) return buffer;
    Handle handle(0);
    auto& out = **buffer;
    // A truncated stream decodes with a warning in libjpeg's terms; we treat it as broken.
    if (tjDecompress2(handle.tj, data.data(), static_cast<unsigned long>(data.size()), out.baseAddress(),
                      out.width(), static_cast<int>(out.bytesPerRow()), out.height(), TJPF_BGRA,
                      TJFLAG_STOPONWARNING) != 0)
        return makeUnexpected(mediaError(MediaErrorCode::InvalidImage, "JPEG data does not decode: " + lastError(handle.tj)));
    return buffer;
}

Expected<Data> JPEGCodec::encode(const PixelBuffer& buffer, int quality) {
    if (buffer.pixelFormat() != PixelFormat::BGRA32)
        return makeUnexpected(mediaError(MediaErrorCode::EncodeFailed, "Only BGRA buffers are encoded"));
    if (buffer.bytesPerRow() > static_cast<std::size_t>(INT_MAX))
        return makeUnexpected(mediaError(MediaErrorCode::ImageTooLarge, "Row stride too large"));
    Handle handle(1);
    if (!handle.tj) return makeUnexpected(mediaError(MediaErrorCode::EncodeFailed, "JPEG encoder unavailable"));
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(handle.tj, buffer.baseAddress(), buffer.width(), static_cast<int>(buffer.bytesPerRow()),
                         buffer.height(), TJPF_BGRA, &jpeg, &size, TJSAMP_420, quality, TJFLAG_FASTDCT);
    if (rc != 0 || !jpeg || size == 0) {
        std::string why = lastError(handle.tj);
        tjFree(jpeg);
        return makeUnexpected(mediaError(MediaErrorCode::EncodeFailed, "JPEG encoding failed: " + why));
    }
    Data result(jpeg, jpeg + size);
    tjFree(jpeg);
    return result;
}

}  // namespace vorn
