// Images of library photos at a requested size, with a cache of the small
// ones (shelf tiles ask again and again).
//
//   ImageManager::defaultManager()->requestImage(asset, 200, 200, ImageContentMode::AspectFill, {},
//       [](std::shared_ptr<PixelBuffer> image, const Dictionary& info) { ... });   // main queue
//
// Thumbnails come from the in-flight image or Thumbnails/<uuid>.jpg when the
// size asked for fits them, else from the original, decoded with its header
// checked; results are upright. Asynchronous requests run on the manager's
// queue and answer on the main queue; synchronous ones answer before returning.
#pragma once

#include "Photos/PhotoLibrary.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace vorn {

enum class ImageContentMode { AspectFit = 0, AspectFill = 1 };

enum class ImageDeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class ImageResizeMode { None = 0, Fast = 1, Exact = 2 };

struct ImageRequestOptions {
    bool synchronous = false;
    // The library keeps every original on this device: nothing is fetched, so this only permits.
    bool networkAccessAllowed = false;
    ImageDeliveryMode deliveryMode = ImageDeliveryMode::Opportunistic;
    ImageResizeMode resizeMode = ImageResizeMode::Fast;
};

class ImageManager {
public:
    static std::shared_ptr<ImageManager> defaultManager();
    explicit ImageManager(std::shared_ptr<PhotoLibrary> library);

    static ImageContentMode suggestedContentModeForSize(int width, int height);

    using Handler = std::function<void(std::shared_ptr<PixelBuffer> image, const Dictionary& info)>;
    // info holds "Error" (a dictionary) when no image could be made.
    void requestImage(const std::shared_ptr<const PhotoAsset>& asset, int targetWidth, int targetHeight,
                      ImageContentMode mode, ImageRequestOptions options, Handler handler);
    // The same, answered directly.
    Expected<std::shared_ptr<PixelBuffer>> imageForAsset(const PhotoAsset& asset, int targetWidth, int targetHeight,
                                                          ImageContentMode mode);

    std::size_t cachedImageCount() const;
    void drain() { queue_->drain(); }

private:
    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex cacheMutex_;
    std::list<std::pair<std::string, std::shared_ptr<PixelBuffer>>> cache_;  // most recent first
};

}  // namespace vorn
