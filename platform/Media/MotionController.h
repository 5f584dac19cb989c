// The camera framework's motion controller: the device's orientation as the
// capture orientation of stills. This machine has no motion sensor; the
// orientation is the one last set (portrait at first). Thread-safe.
#pragma once

#include "Media/ImageOrientation.h"

#include <atomic>
#include <memory>

namespace vorn {

class MotionController {
public:
    static std::shared_ptr<MotionController> make() { return std::make_shared<MotionController>(); }
    CaptureOrientation captureOrientation() const { return orientation_.load(); }
    void setCaptureOrientation(CaptureOrientation orientation) { orientation_.store(orientation); }

private:
    std::atomic<CaptureOrientation> orientation_{CaptureOrientation::Portrait};
};

}  // namespace vorn
