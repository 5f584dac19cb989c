#include "ScreenCapture.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vorn::screenshot {

namespace {

Error captureError(std::int64_t code, std::string text) {
    return Error(kScreenshotErrorDomain, code, {{kLocalizedDescriptionKey, std::move(text)}});
}

// 3 x 5 digits, one bit per cell, top row first.
constexpr std::uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
}  // namespace

struct ScreenCapture::XConnection {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    ~XConnection() {
        if (connection) xcb_disconnect(connection);
    }
};

ScreenCapture::ScreenCapture() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) display_ = display;
}

ScreenCapture::~ScreenCapture() = default;

std::string ScreenCapture::source() const { return display_.empty() ? "simulated" : "x11 " + display_; }

Expected<ScreenshotImage> ScreenCapture::captureScreen() {
    ++frames_;
    return display_.empty() ? captureSimulated() : captureX();
}

Expected<ScreenshotImage> ScreenCapture::captureX() {
    if (!x_) {
        auto x = std::make_unique<XConnection>();
        int screenNumber = 0;
        x->connection = xcb_connect(display_.c_str(), &screenNumber);
        if (!x->connection || xcb_connection_has_error(x->connection))
            return makeUnexpected(captureError(5, "Cannot connect to the X display " + display_));
        auto it = xcb_setup_roots_iterator(xcb_get_setup(x->connection));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return makeUnexpected(captureError(5, "The X display has no screen " + std::to_string(screenNumber)));
        x->screen = it.data;
        x_ = std::move(x);
    }
    auto* screen = x_->screen;
    auto cookie = xcb_get_image(x_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                                screen->height_in_pixels, ~0u);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(x_->connection, cookie, &error), &std::free);
    if (!reply) {
        std::free(error);
        x_.reset();  // a display that went away is dialled again next time
        return makeUnexpected(captureError(5, "The X server gave no image"));
    }
    const std::uint32_t w = screen->width_in_pixels, h = screen->height_in_pixels;
    const std::uint8_t* pixels = xcb_get_image_data(reply.get());
    const auto length = std::size_t(xcb_get_image_data_length(reply.get()));
    // 24- and 32-bit TrueColor visuals come as 4 bytes a pixel, blue first.
    if (reply->depth < 24 || length < std::size_t(w) * h * 4)
        return makeUnexpected(captureError(5, "Unsupported X image depth " + std::to_string(reply->depth)));
    const std::size_t stride = length / h;
    ScreenshotImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + y * stride;
        std::uint8_t* out = image.rgb.data() + std::size_t(y) * w * 3;
        for (std::uint32_t x = 0; x < w; ++x) {
            out[x * 3] = row[x * 4 + 2];
            out[x * 3 + 1] = row[x * 4 + 1];
            out[x * 3 + 2] = row[x * 4];
        }
    }
    return image;
}

Expected<ScreenshotImage> ScreenCapture::captureSimulated() {
    auto state = DSDeviceState::read();
    if (auto file = state.string(kDSDisplayImageKey)) {
        std::string path = file->starts_with('/') ? *file : VornRoot::path() + "/" + *file;
        auto bytes = readFile(path);
        if (!bytes) return makeUnexpected(captureError(6, "Cannot read the display image " + path));
        return decodePNG(*bytes);
    }
    auto width = state.integer(kDSMainScreenWidthKey), height = state.integer(kDSMainScreenHeightKey);
    if (width <= 0 || width > 16384) width = 2048;
    if (height <= 0 || height > 16384) height = 1536;
    return testPattern(std::uint32_t(width), std::uint32_t(height), frames_);
}

ScreenshotImage ScreenCapture::testPattern(std::uint32_t width, std::uint32_t height, std::uint64_t frame) {
    ScreenshotImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    const std::uint32_t bar = std::uint32_t(frame * 16 % std::max<std::uint32_t>(width, 1));
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image.rgb.data() + std::size_t(y) * width * 3;
        const auto g = std::uint8_t(y * 255 / std::max<std::uint32_t>(height - 1, 1));
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool onBar = x >= bar && x < bar + width / 32 + 1;
            row[x * 3] = onBar ? 255 : std::uint8_t(x * 255 / std::max<std::uint32_t>(width - 1, 1));
            row[x * 3 + 1] = onBar ? 255 : g;
            row[x * 3 + 2] = onBar ? 255 : 96;
        }
    }
    // The frame number, in white blocks at the top left.
    const std::string digits = std::to_string(frame);
    const std::uint32_t cell = std::max<std::uint32_t>(2, height / 48);
    for (std::size_t d = 0; d < digits.size(); ++d)
        for (std::uint32_t cy = 0; cy < 5; ++cy)
            for (std::uint32_t cx = 0; cx < 3; ++cx) {
                if (!(kDigits[digits[d] - '0'] >> (14 - (cy * 3 + cx)) & 1)) continue;
                for (std::uint32_t py = 0; py < cell; ++py)
                    for (std::uint32_t px = 0; px < cell; ++px) {
                        std::uint32_t x = cell + std::uint32_t(d) * 4 * cell + cx * cell + px, y = cell + cy * cell + py;
                        if (x >= width || y >= height) continue;
                        std::memset(image.rgb.data() + (std::size_t(y) * width + x) * 3, 255, 3);
                    }
            }
    return image;
}

}  // namespace vorn::screenshot
