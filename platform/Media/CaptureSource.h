// Where a camera device's frames come from, as written on a command line:
//   "test"  or "test:PATTERN"   a synthetic pattern (videotestsrc; PATTERN is one
//                               of its names, e.g. smpte, ball, snow, or a number)
//   "file:PATH"                 a clip or a still image (a still is held as a
//                               live picture); decoded with decodebin
//   "v4l2:/dev/videoN"          a V4L2 camera
// Parsing checks every part; nothing of the text reaches a pipeline
// description: values are set as element properties.
#pragma once

#include "Foundation/Error.h"

#include <string>
#include <string_view>

namespace vorn {

struct CaptureSource {
    enum class Kind { Test, File, V4L2 };
    Kind kind = Kind::Test;
    std::string pattern = "smpte";  // Test
    std::string path;               // File, V4L2
    int width = 640;                // Test: frame size and rate
    int height = 480;
    int framesPerSecond = 30;
    bool live = true;               // Test: false runs as fast as the consumer (benchmarks)

    static Expected<CaptureSource> parse(std::string_view text);
    std::string description() const;  // "test:smpte", "file:/x/clip.mkv", "v4l2:/dev/video0"
    bool isStillImageFile() const;    // a file whose name says JPEG or PNG
};

}  // namespace vorn
