// The cameras of this machine by the camera framework's device numbers, each
// with its source, its position and its video formats.
//
//   CaptureDevice::setSource(1, *CaptureSource::parse("file:/tmp/clip.mkv"));  // --camera 1=file:...
//   auto device = CaptureDevice::deviceWithNumber(1);                        // Expected<CaptureDevice>
//   for (auto& format : device->formats) ...                                 // "420f" sizes
//
// Numbers 1, 8 and 9 face the user (front); every other number faces away.
// Unless set, device 1 is the synthetic pattern "smpte" and device 0 "pinwheel".
// Formats: V4L2 devices report theirs (the frame sizes of their caps); test
// and file sources list a configured set. Thread-safe.
#pragma once

#include "Media/CaptureSource.h"
#include "Media/ImageOrientation.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct CaptureDeviceFormat {
    int width = 0;
    int height = 0;
    std::string pixelFormat = "420f";  // full-range bi-planar 4:2:0
    friend bool operator==(const CaptureDeviceFormat&, const CaptureDeviceFormat&) = default;
};

struct CaptureDevice {
    int number = 1;
    CaptureSource source;
    std::vector<CaptureDeviceFormat> formats;

    CaptureDevicePosition position() const { return positionForDeviceNumber(number); }

    static CaptureDevicePosition positionForDeviceNumber(int number);
    static void setSource(int number, CaptureSource source);
    // Sets the formats that a test or file source lists (V4L2 ones are probed).
    static void setFormats(int number, std::vector<CaptureDeviceFormat> formats);
    static void resetToDefaults();
    static Expected<CaptureDevice> deviceWithNumber(int number);
    // Every configured device, by number.
    static std::vector<CaptureDevice> devices();
    // The first device (lowest number) with that position.
    static std::optional<CaptureDevice> defaultDeviceWithPosition(CaptureDevicePosition position);
};

}  // namespace vorn
