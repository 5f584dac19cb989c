#include "Photos/AssetsSaver.h"

#include "Photos/PhotosError.h"

#include "Media/JPEGCodec.h"
#include "Media/ThumbnailGenerator.h"

#include "Foundation/PropertyList.h"
#include "Foundation/UUID.h"
#include "Log/Log.h"

#include <mutex>

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.photos", "Saver");
    return logger;
}
}  // namespace

std::shared_ptr<AssetsSaver> AssetsSaver::sharedAssetsSaver() {
    static std::mutex mutex;
    static std::shared_ptr<AssetsSaver> saver;
    std::lock_guard lock(mutex);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    if (!saver || saver->library_ != library) saver = std::make_shared<AssetsSaver>(library);
    return saver;
}

void AssetsSaver::saveCameraImage(CameraPhotoProperties photo, Dictionary metadata, Dictionary additionalProperties,
                                  Completion completion) {
    auto header = JPEGCodec::readHeader(photo.jpeg);
    if (!header) {
        Error e = photosError(PhotosErrorCode::InvalidImage, "Not a photo: " + header.error().localizedDescription());
        log().error("Photo not saved: %{public}@", e.localizedDescription());
        if (completion) completion(std::nullopt, e);
        return;
    }
    NewPhotoRecord record;
    record.uuid = UUID::random().uuidString();
    record.creationDate = Date::now();
    record.savedAssetType = additionalProperties.integer(kSavedAssetTypeKey);
    record.pixelWidth = header->width;
    record.pixelHeight = header->height;
    record.orientation = photo.orientation;
    record.jpeg = std::move(photo.jpeg);
    record.thumbnailJPEG = std::move(photo.previewJPEG);
    record.inFlightImage = std::move(photo.previewImage);
    if (auto encoded = PropertyList::encode(Value(std::move(metadata)))) record.metadata = std::move(*encoded);
    std::string uuid = record.uuid;
    library_->performChanges(
        [record = std::move(record)](PhotoLibraryChangeRequest& request) mutable { request.createAsset(std::move(record)); },
        [uuid, completion = std::move(completion)](bool ok, std::optional<Error> error) {
            if (ok) log().info("Saved photo %{public}@", uuid);
            if (completion) completion(ok ? std::optional(uuid) : std::nullopt, std::move(error));
        });
}

}  // namespace vorn
