// Where the screenshot service's frames come from: with DISPLAY set, the X
// screen (xcb_get_image of the root window); else the simulated display: the
// PNG file named by the device state's "DisplayImage" (a path inside the
// root, or absolute), or a test pattern of MainScreenWidth x MainScreenHeight
// pixels that carries a frame counter, so each frame differs.
//
//   ScreenCapture capture;                       // one per service; not thread-safe
//   auto frame = capture.captureScreen();        // Expected<ScreenshotImage>
#pragma once

#include "ScreenshotImage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn::screenshot {

class ScreenCapture {
public:
    ScreenCapture();
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    Expected<ScreenshotImage> captureScreen();
    // "x11 :99" or "simulated"; what the next frame is taken from.
    std::string source() const;
    std::uint64_t frameCount() const { return frames_; }

    static ScreenshotImage testPattern(std::uint32_t width, std::uint32_t height, std::uint64_t frame);

private:
    Expected<ScreenshotImage> captureX();
    Expected<ScreenshotImage> captureSimulated();

    struct XConnection;
    std::unique_ptr<XConnection> x_;
    std::string display_;
    std::uint64_t frames_ = 0;
};

}  // namespace vorn::screenshot
