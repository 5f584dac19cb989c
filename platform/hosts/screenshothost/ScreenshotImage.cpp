#include "ScreenshotImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vorn::screenshot {

namespace {
Error imageError(std::int64_t code, std::string text) {
    return Error(kScreenshotErrorDomain, code, {{kLocalizedDescriptionKey, std::move(text)}});
}
}  // namespace

std::pair<std::uint32_t, std::uint32_t> fittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxWidth,
                                                   std::uint32_t maxHeight) {
    if (width == 0 || height == 0) return {0, 0};
    if (width <= maxWidth && height <= maxHeight) return {width, height};
    // Fit by the tighter side; integer arithmetic keeps the result inside the box.
    if (std::uint64_t(maxWidth) * height <= std::uint64_t(maxHeight) * width) {
        auto h = std::uint32_t(std::uint64_t(height) * maxWidth / width);
        return {maxWidth, std::max<std::uint32_t>(1, h)};
    }
    auto w = std::uint32_t(std::uint64_t(width) * maxHeight / height);
    return {std::max<std::uint32_t>(1, w), maxHeight};
}

ScreenshotImage scaledToFit(const ScreenshotImage& image, std::uint32_t maxWidth, std::uint32_t maxHeight) {
    auto [w, h] = fittedSize(image.width, image.height, maxWidth, maxHeight);
    if (w == image.width && h == image.height) return image;
    ScreenshotImage out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
    // Each output pixel averages the source box it covers (whole source pixels).
    std::vector<std::uint32_t> x0(w + 1);
    for (std::uint32_t x = 0; x <= w; ++x) x0[x] = std::uint32_t(std::uint64_t(x) * image.width / w);
    std::vector<std::uint32_t> sums(std::size_t(w) * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        auto sy0 = std::uint32_t(std::uint64_t(y) * image.height / h);
        auto sy1 = std::max(sy0 + 1, std::uint32_t(std::uint64_t(y + 1) * image.height / h));
        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint32_t sy = sy0; sy < sy1; ++sy) {
            const std::uint8_t* row = image.rgb.data() + std::size_t(sy) * image.width * 3;
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t r = 0, g = 0, b = 0;
                auto end = std::max(x0[x] + 1, x0[x + 1]);
                for (std::uint32_t sx = x0[x]; sx < end; ++sx) {
                    r += row[sx * 3];
                    g += row[sx * 3 + 1];
                    b += row[sx * 3 + 2];
                }
                sums[x * 3] += r;
                sums[x * 3 + 1] += g;
                sums[x * 3 + 2] += b;
            }
        }
        std::uint8_t* target = out.rgb.data() + std::size_t(y) * w * 3;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t count = (sy1 - sy0) * (std::max(x0[x] + 1, x0[x + 1]) - x0[x]);
            for (int c = 0; c < 3; ++c) target[x * 3 + c] = std::uint8_t((sums[x * 3 + c] + count / 2) / count);
        }
    }
    return out;
}

Expected<Data> encodePNG(const ScreenshotImage& image, int compressionLevel) {
    if (image.width == 0 || image.height == 0 || image.rgb.size() != std::size_t(image.width) * image.height * 3)
        return makeUnexpected(imageError(1, "An empty or malformed image"));
    // The classic writer, for its compression level (the simplified one has none).
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer) return makeUnexpected(imageError(1, "libpng could not start"));
    png_infop info = png_create_info_struct(writer);
    Data out;
    out.reserve(std::size_t(image.width) * image.height / 2 + 1024);
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, info ? &info : nullptr);
        return makeUnexpected(imageError(1, "libpng failed to encode"));
    }
    png_set_write_fn(
        writer, &out,
        [](png_structp p, png_bytep bytes, png_size_t length) {
            auto* target = static_cast<Data*>(png_get_io_ptr(p));
            target->insert(target->end(), bytes, bytes + length);
        },
        nullptr);
    png_set_compression_level(writer, std::clamp(compressionLevel, 0, 9));
    png_set_filter(writer, 0, compressionLevel <= 1 ? PNG_FILTER_SUB : PNG_ALL_FILTERS);
    png_set_IHDR(writer, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(writer, const_cast<png_bytep>(image.rgb.data() + std::size_t(y) * image.width * 3));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return out;
}

Expected<ScreenshotImage> decodePNG(const Data& bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return makeUnexpected(imageError(2, std::string("Not a PNG image: ") + png.message));
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return makeUnexpected(imageError(2, "A PNG image of an unsupported size"));
    }
    png.format = PNG_FORMAT_RGB;
    ScreenshotImage image{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return makeUnexpected(imageError(2, std::string("A damaged PNG image: ") + png.message));
    }
    return image;
}

}  // namespace vorn::screenshot
