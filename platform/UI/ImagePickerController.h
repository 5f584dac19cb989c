// The image picker: "photo library" shows the pictures in the current user's
// Pictures folder under the root (<root>/users/<user>/Pictures: PNG and JPEG
// files, by name) and hands back the one tapped; "camera" needs a camera
// source, and this platform has none yet (isSourceTypeAvailable says so).
// With editing allowed the picked image is also given square-cropped (its
// centre square) at one-times scale, as the platform's editor crops.
//
//   auto picker = std::make_shared<ImagePickerController>();
//   picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
//   picker->setAllowsEditing(true);
//   picker->setDelegate(weak_from_this());
//   presenter->presentViewController(picker, true);
//
// Files that do not decode are left out of the grid (and logged); a file
// that stops decoding before it is picked ends in a cancel. Main thread.
#pragma once

#include "UI/Image.h"
#include "UI/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::ui {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerCameraDevice { Rear = 0, Front = 1 };
enum class ImagePickerCameraCaptureMode { Photo = 0, Video = 1 };
// Display options a host may add; this picker always returns a 1x crop.
enum ImagePickerDisplayOptions : unsigned {
    ImagePickerPhoneStyleInterface = 1u << 0,
    ImagePickerAllowsAnySuperview = 1u << 1,
    ImagePickerRendersAtNativeScale = 1u << 2,
    ImagePickerReturnsCropAtOneTimesScale = 1u << 3,
};

struct ImagePickerMediaInfo {
    Image originalImage;
    std::optional<Image> editedImage;  // with editing allowed: the centre square
    std::string path;                  // the picked file
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPicking(ImagePickerController&, const ImagePickerMediaInfo&) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController&) = 0;
};

class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static bool isCameraDeviceAvailable(ImagePickerCameraDevice device);
    // <root>/users/<user>/Pictures for the current user (VornRoot::currentUserName).
    static std::string picturesFolder();
    // The centre square of an image, at its own pixel size.
    static Image squareCrop(const Image& image);

    ImagePickerSourceType sourceType() const { return source_; }
    void setSourceType(ImagePickerSourceType type) { source_ = type; }
    ImagePickerCameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(ImagePickerCameraDevice device) { cameraDevice_ = device; }
    ImagePickerCameraCaptureMode cameraCaptureMode() const { return captureMode_; }
    void setCameraCaptureMode(ImagePickerCameraCaptureMode mode) { captureMode_ = mode; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    unsigned displayOptions() const { return displayOptions_; }
    void setDisplayOptions(unsigned options) { displayOptions_ = options; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The pictures offered, by file name (decodable PNG and JPEG files only).
    std::vector<std::string> picturePaths() const;
    // As a tap on a picture: decodes it and tells the delegate.
    void pickImageAtPath(const std::string& path);
    void cancel();

    void loadView() override;

private:
    ImagePickerSourceType source_ = ImagePickerSourceType::PhotoLibrary;
    ImagePickerCameraDevice cameraDevice_ = ImagePickerCameraDevice::Rear;
    ImagePickerCameraCaptureMode captureMode_ = ImagePickerCameraCaptureMode::Photo;
    bool allowsEditing_ = false;
    unsigned displayOptions_ = 0;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace vorn::ui
