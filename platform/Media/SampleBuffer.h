// One frame as the capture controller hands it out: the image buffer, its
// presentation time and the slot it occupies in the controller's hand-off.
// The slot is given back when the last reference to the sample buffer goes,
// so an application that holds frames makes the controller drop new ones.
#pragma once

#include "Media/PixelBuffer.h"

#include <memory>

namespace vorn {

class SampleBuffer {
public:
    SampleBuffer(std::shared_ptr<PixelBuffer> imageBuffer, double presentationTime, std::shared_ptr<void> slot = {})
        : imageBuffer_(std::move(imageBuffer)), presentationTime_(presentationTime), slot_(std::move(slot)) {}

    // Null for a dropped frame's notice.
    const std::shared_ptr<PixelBuffer>& imageBuffer() const { return imageBuffer_; }
    double presentationTime() const { return presentationTime_; }

private:
    std::shared_ptr<PixelBuffer> imageBuffer_;
    double presentationTime_;
    std::shared_ptr<void> slot_;
};

}  // namespace vorn
