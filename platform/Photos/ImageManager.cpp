#include "Photos/ImageManager.h"

#include "Photos/PhotosError.h"

#include "Media/JPEGCodec.h"
#include "Media/ThumbnailGenerator.h"

#include "Foundation/FileUtilities.h"

#include <algorithm>

namespace vorn {

namespace {
constexpr std::size_t kCachedImages = 64;
constexpr std::size_t kMaxPhotoFileBytes = 64u << 20;
}  // namespace

std::shared_ptr<ImageManager> ImageManager::defaultManager() {
    static std::mutex mutex;
    static std::shared_ptr<ImageManager> manager;
    std::lock_guard lock(mutex);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    if (!manager || manager->library_ != library) manager = std::make_shared<ImageManager>(library);
    return manager;
}

ImageManager::ImageManager(std::shared_ptr<PhotoLibrary> library)
    : library_(std::move(library)), queue_(DispatchQueue::makeSerial("com.quorvin.photos.imagemanager")) {}

ImageContentMode ImageManager::suggestedContentModeForSize(int, int) { return ImageContentMode::AspectFill; }

Expected<std::shared_ptr<PixelBuffer>> ImageManager::imageForAsset(const PhotoAsset& asset, int targetWidth,
                                                                    int targetHeight, ImageContentMode mode) {
    if (auto ok = validateImageGeometry(targetWidth, targetHeight); !ok) return makeUnexpected(ok.error());
    bool small = std::max(targetWidth, targetHeight) <= PhotoLibrary::kMasterThumbnailSide;
    std::string key = asset.uuid() + "/" + std::to_string(targetWidth) + "x" + std::to_string(targetHeight) + "/" +
                      std::to_string(int(mode));
    if (small) {
        std::lock_guard lock(cacheMutex_);
        for (auto it = cache_.begin(); it != cache_.end(); ++it)
            if (it->first == key) {
                cache_.splice(cache_.begin(), cache_, it);
                return it->second;
            }
    }
    std::shared_ptr<PixelBuffer> upright;
    if (small && asset.inFlightImage()) {
        auto orientation = ImageOrientation(asset.inFlightImage()->attachments().integer(kImageOrientationAttachment));
        if (int(orientation) < 1 || int(orientation) > 8) orientation = ImageOrientation::Up;
        auto turned = ThumbnailGenerator::upright(*asset.inFlightImage(), orientation);
        if (turned) upright = *turned;
    }
    if (!upright) {
        bool fromThumbnail = small && fileExists(library_->thumbnailPath(asset));
        auto bytes = readFile(fromThumbnail ? library_->thumbnailPath(asset) : library_->originalPath(asset), kMaxPhotoFileBytes);
        if (!bytes) return makeUnexpected(bytes.error());
        auto decoded = JPEGCodec::decode(*bytes);
        if (!decoded) return makeUnexpected(decoded.error());
        if (fromThumbnail) {
            upright = *decoded;  // thumbnails are stored upright
        } else {
            int o = asset.orientation();
            auto turned = ThumbnailGenerator::upright(**decoded, o >= 1 && o <= 8 ? ImageOrientation(o) : ImageOrientation::Up);
            if (!turned) return makeUnexpected(turned.error());
            upright = *turned;
        }
    }
    int w = targetWidth, h = targetHeight;
    if (mode == ImageContentMode::AspectFill) {
        // Scale so the image covers the target; the caller clips.
        double scale = std::max(double(targetWidth) / upright->width(), double(targetHeight) / upright->height());
        w = std::clamp(int(upright->width() * scale + 0.5), 1, kMaxImageSide);
        h = std::clamp(int(upright->height() * scale + 0.5), 1, kMaxImageSide);
    }
    auto scaled = ThumbnailGenerator::scaleToFit(*upright, w, h);
    if (!scaled) return scaled;
    if (small) {
        std::lock_guard lock(cacheMutex_);
        cache_.emplace_front(key, *scaled);
        if (cache_.size() > kCachedImages) cache_.pop_back();
    }
    return scaled;
}

void ImageManager::requestImage(const std::shared_ptr<const PhotoAsset>& asset, int targetWidth, int targetHeight,
                                ImageContentMode mode, ImageRequestOptions options, Handler handler) {
    auto run = [this, asset, targetWidth, targetHeight, mode]() -> std::pair<std::shared_ptr<PixelBuffer>, Dictionary> {
        if (!asset) return {nullptr, Dictionary{{"Error", Value(photosError(PhotosErrorCode::InvalidImage, "No asset").toDictionary())}}};
        auto image = imageForAsset(*asset, targetWidth, targetHeight, mode);
        if (!image) return {nullptr, Dictionary{{"Error", Value(image.error().toDictionary())}}};
        return {*image, Dictionary{}};
    };
    if (options.synchronous) {
        auto [image, info] = run();
        if (handler) handler(image, info);
        return;
    }
    queue_->async([run, handler = std::move(handler)] {
        auto result = run();
        DispatchQueue::main().async([handler, result] {
            if (handler) handler(result.first, result.second);
        });
    });
}

std::size_t ImageManager::cachedImageCount() const {
    std::lock_guard lock(cacheMutex_);
    return cache_.size();
}

}  // namespace vorn
