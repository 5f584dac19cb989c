// Orientations of a captured image (the numbering of image files: 1 upright,
// 3 turned half, 6 needs a quarter turn clockwise to show, 8 anticlockwise;
// 2, 4, 5 and 7 their mirror images), and of the device (capture orientation,
// numbered as the interface's orientations: 1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left).
#pragma once

namespace vorn {

enum class ImageOrientation : int {
    Up = 1, UpMirrored = 2, Down = 3, DownMirrored = 4, LeftMirrored = 5, Right = 6, RightMirrored = 7, Left = 8,
};

enum class CaptureOrientation : int { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

enum class CaptureDevicePosition : int { Back = 0, Front = 1 };

// The orientation a still must be shown in: sensors deliver landscape frames
// (top of the frame at the device's left edge in portrait); the front camera's
// image is mirrored.
ImageOrientation imageOrientationForCapture(CaptureDevicePosition position, CaptureOrientation orientation);

}  // namespace vorn
