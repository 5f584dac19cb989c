#include "Media/ImageOrientation.h"

namespace vorn {

ImageOrientation imageOrientationForCapture(CaptureDevicePosition position, CaptureOrientation orientation) {
    bool front = position == CaptureDevicePosition::Front;
    switch (orientation) {
    case CaptureOrientation::Portrait: return front ? ImageOrientation::LeftMirrored : ImageOrientation::Right;
    case CaptureOrientation::PortraitUpsideDown: return front ? ImageOrientation::RightMirrored : ImageOrientation::Left;
    case CaptureOrientation::LandscapeRight: return front ? ImageOrientation::DownMirrored : ImageOrientation::Up;
    case CaptureOrientation::LandscapeLeft: return front ? ImageOrientation::UpMirrored : ImageOrientation::Down;
    }
    return ImageOrientation::Up;
}

}  // namespace vorn
