// The frame sizes a V4L2 camera offers, read from its caps through GStreamer
// (v4l2src brought to READY). An absent or unreadable device lists nothing.
#pragma once

#include "Media/CaptureDevice.h"

#include <string>
#include <vector>

namespace vorn {

std::vector<CaptureDeviceFormat> probeV4L2Formats(const std::string& devicePath);

}  // namespace vorn
