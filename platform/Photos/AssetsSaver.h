// The library's assets saver: takes a camera image with its properties and
// saves it asynchronously (atomic files, one row, a change posted from the
// library's queue).
//
//   CameraPhotoProperties photo{jpeg, jpeg.size()};
//   photo.previewImage = thumbnail.previewImage;  photo.previewJPEG = thumbnail.previewJPEG;
//   AssetsSaver::sharedAssetsSaver()->saveCameraImage(photo, metadata, {{kSavedAssetTypeKey, Value(1)}},
//       [](std::optional<std::string> uuid, std::optional<Error> error) { ... });  // on the library's queue
#pragma once

#include "Photos/PhotoLibrary.h"

#include <functional>
#include <memory>

namespace vorn {

// Key of the additional properties: the saved asset type that fetches find photos by.
inline constexpr const char* kSavedAssetTypeKey = "SavedAssetType";

struct CameraPhotoProperties {
    Data jpeg;                   // the photo
    std::size_t allocatedSize = 0;
    std::shared_ptr<PixelBuffer> previewImage;  // carries its orientation attachment
    Data previewJPEG;            // the thumbnail, upright
    int orientation = 1;         // how the photo is to be shown
};

class AssetsSaver {
public:
    static std::shared_ptr<AssetsSaver> sharedAssetsSaver();  // over PhotoLibrary::sharedPhotoLibrary()
    explicit AssetsSaver(std::shared_ptr<PhotoLibrary> library) : library_(std::move(library)) {}

    using Completion = std::function<void(std::optional<std::string> uuid, std::optional<Error> error)>;
    // The JPEG's header is checked first; a bad one saves nothing.
    void saveCameraImage(CameraPhotoProperties photo, Dictionary metadata, Dictionary additionalProperties,
                         Completion completion = {});

    const std::shared_ptr<PhotoLibrary>& library() const { return library_; }

private:
    std::shared_ptr<PhotoLibrary> library_;
};

}  // namespace vorn
