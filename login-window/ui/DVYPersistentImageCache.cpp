#include "DVYPersistentImageCache.h"

#include "DVYContactCache.h"
#include "DVYContainerSupport.h"
#include "DVYFetchUserImageOperation.h"
#include "DVYImageAssets.h"
#include "DVYImageCache.h"
#include "DVYImageManipulation.h"
#include "DVYLog.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "Quendle/QNDBlockOperationObserver.h"

#include <cctype>

namespace {

const vorn::Logger& imageLog() { return DVYLog(DVYLogCategory::ImageFetching); }

bool isHTTPS(const std::string& url) {
    if (url.size() < 8) return false;
    std::string scheme = url.substr(0, 8);
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https://";
}

bool isError(const std::optional<vorn::Error>& error, std::int64_t code) {
    return error && error->domain == vorn::kVornURLErrorDomain && error->code == code;
}

// Runs on the main queue, at once when already there.
void onMain(std::function<void()> task) {
    if (vorn::RunLoop::isMainThread()) return task();
    vorn::DispatchQueue::main().async(std::move(task));
}

}  // namespace

std::shared_ptr<DVYPersistentImageCache> DVYPersistentImageCache::sharedCache() {
    static const auto cache = make(defaultStoreFolder(), nullptr, DVYReachability::reachabilityForInternetConnection());
    return cache;
}

std::shared_ptr<DVYPersistentImageCache> DVYPersistentImageCache::make(std::optional<std::string> folder, ResourceFetcher fetcher,
                                                                       std::shared_ptr<DVYReachability> reachability) {
    if (!fetcher)
        fetcher = [](const std::string& url, DataReply reply) { OVKPupilDaemonProxy::fetchResourceFromURL(url, std::move(reply)); };
    std::shared_ptr<DVYPersistentImageCache> cache(new DVYPersistentImageCache(std::move(folder), std::move(fetcher), std::move(reachability)));
    cache->setImageDidChangeHandler([](const LYUser& user) { DVYContactCache::sharedInstance().updateContactImageDataForUser(user); });
    return cache;
}

DVYPersistentImageCache::DVYPersistentImageCache(std::optional<std::string> folder, ResourceFetcher fetcher,
                                                 std::shared_ptr<DVYReachability> reachability)
    : folder_(std::move(folder)), fetcher_(std::move(fetcher)), reachability_(std::move(reachability)),
      fetchQueue_("DVYPersistentImageCache") {
    fetchQueue_.setMaxConcurrentOperationCount(10);
}

std::string DVYPersistentImageCache::defaultStoreFolder() {
    return DVYContainerSupport::systemGroupContainerURL("systemgroup.com.quorvin.userimagecache") + "/Library/Caches/ImageCache";
}

// The class framework writes its digests in capitals; file names are lower-case.
std::string DVYPersistentImageCache::sha1Hash(const std::string& text) {
    std::string hex = ovk_sha1Hash(text);
    for (auto& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::optional<std::string> DVYPersistentImageCache::storeFolder() {
    fileCache();
    return readyFolder_;
}

vorn::FileCache* DVYPersistentImageCache::fileCache() {
    std::call_once(storeOnce_, [this] {
        if (!folder_) return;
        // Only this user may add or replace a student's photo.
        auto store = std::make_shared<vorn::FileCacheFileStore>(*folder_, 0700);
        if (auto made = store->ensureDirectory(); !made) {
            imageLog().error("Error creating user image download cache directory: %@", made.error());
            return;
        }
        fileCache_ = std::make_unique<vorn::FileCache>(store);
        fileCache_->setMaximumTotalFileSize(kMaximumTotalFileSize);
        fileCache_->setMaximumTotalFileCount(kMaximumTotalFileCount);
        fileCache_->setFaultHandler(weak_from_this());
        readyFolder_ = *folder_;
    });
    return fileCache_.get();
}

void DVYPersistentImageCache::loadFileForIdentifier(vorn::FileCache&, const std::string&, DataReply completion) {
    completion(std::nullopt, std::nullopt);
}

void DVYPersistentImageCache::fetchImageForURL(const std::string& url, int, bool square, Completion completion) {
    if (url.empty() || !completion) return;
    auto* cache = fileCache();
    const std::string name = sha1Hash(url);
    const std::optional<std::string> localURL = readyFolder_ ? std::optional(*readyFolder_ + "/" + name) : std::nullopt;
    std::optional<vorn::ui::Image> found;
    if (cache)
        cache->fetchFile(name, [&](std::optional<vorn::Data> bytes, std::optional<vorn::Error>) {
            if (bytes) found = DVYImageManipulation::imageFromData(*bytes);
        });
    if (found) {
        if (square) found = DVYImageManipulation::sharedInstance().squareImageFromImage(found);
        return completion(found, localURL, std::nullopt);
    }
    if (!isHTTPS(url)) {
        imageLog().error("Not fetching an image from an address that is not https: %{private}s", url.c_str());
        return completion(std::nullopt, std::nullopt, std::nullopt);
    }
    std::weak_ptr<DVYPersistentImageCache> weak = weak_from_this();
    fetcher_(url, [weak, url, square, localURL, completion](std::optional<vorn::Data> data, std::optional<vorn::Error> error) {
        if (error) {
            imageLog().debug("We have an error while fetching the image for URL: \n %{private}s \n ERROR: \n %@ \n This might be because the device is not enrolled to MDM.",
                        url.c_str(), *error);
            return completion(std::nullopt, std::nullopt, error);
        }
        auto image = data ? DVYImageManipulation::imageFromData(*data) : std::nullopt;
        if (!image) {
            imageLog().notice("No image downloaded.");
            return completion(std::nullopt, std::nullopt, std::nullopt);
        }
        imageLog().notice("We have a downloaded image, about to cache it.");
        if (auto self = weak.lock()) self->storeImage(*image, url, square);
        completion(image, localURL, std::nullopt);
    });
}

void DVYPersistentImageCache::storeImage(const vorn::ui::Image& image, const std::string& url, bool square) {
    auto* cache = fileCache();
    if (!cache) return;
    std::optional<vorn::ui::Image> stored = image;
    if (square) stored = DVYImageManipulation::sharedInstance().squareImageFromImage(stored);
    if (!stored) return;
    if (auto written = cache->storeFile(sha1Hash(url), stored->pngData()); !written)
        imageLog().error("Cannot store the image: %@", written.error());
}

void DVYPersistentImageCache::fetchImagesAsyncForUsers(const std::vector<std::shared_ptr<LYUser>>& users) {
    for (const auto& user : users) addImageFetchOperationToQueueForUser(user, 0);
}

void DVYPersistentImageCache::cancelAllPendingImageFetchOperations() { fetchQueue_.cancelAllOperations(); }

void DVYPersistentImageCache::addImageFetchOperationToQueueForUser(const std::shared_ptr<LYUser>& user, std::uint64_t imageSize) {
    auto operation = std::make_shared<DVYFetchUserImageOperation>(weak_from_this(), user, imageSize);
    auto observer = std::make_shared<QNDBlockOperationObserver>();
    std::weak_ptr<DVYPersistentImageCache> weak = weak_from_this();
    observer->setDidFinish([weak, user, imageSize](QNDOperation& finished) {
        auto self = weak.lock();
        if (!self) return;
        auto& fetch = static_cast<DVYFetchUserImageOperation&>(finished);
        self->imageFetchDidFinish(fetch.error(), fetch.localImageURL(), user, imageSize);
    });
    operation->addObserver(observer);
    fetchQueue_.addOperation(operation);
}

void DVYPersistentImageCache::imageFetchDidFinish(std::optional<vorn::Error> error, std::optional<std::string> localURL,
                                                  const std::shared_ptr<LYUser>& user, std::uint64_t imageSize) {
    std::weak_ptr<DVYPersistentImageCache> weak = weak_from_this();
    // The user record is read on the main thread; its fields change only there.
    onMain([weak, error, localURL, user, imageSize] {
        auto self = weak.lock();
        if (!self || !user) return;
        const auto& log = imageLog();
        const bool retriesLeft = user->retryCount() < kMaximumRetries;
        if (isError(error, vorn::kVornURLErrorTimedOut) && retriesLeft) {
            log.notice("Image Fetch request timed out. Retrying...");
            self->addImageFetchOperationToQueueForUser(user, imageSize);
            user->setRetryCount(user->retryCount() + 1);
            return;
        }
        if (isError(error, vorn::kVornURLErrorNotConnectedToInternet) && retriesLeft && self->reachability_) {
            log.notice("Image Fetch request failed due to no network: %@. Will retry after network is back", *error);
            self->reachability_->waitForNetworkAndExecuteBlock([weak, user, imageSize] {
                if (auto cache = weak.lock()) cache->addImageFetchOperationToQueueForUser(user, imageSize);
            });
            user->setRetryCount(user->retryCount() + 1);
            return;
        }
        if (error) log.notice("Fetch image operation finished for user: %{private}s with error: %@", user->displayName().c_str(), *error);
        else log.debug("Fetch image operation finished for user: %{private}s", user->displayName().c_str());
        user->setLocalMediumImageURL(localURL.value_or(""));
        if (self->imageDidChange_) self->imageDidChange_(*user);
        user->setRetryCount(0);
    });
}

std::string DVYPersistentImageCache::urlForAnonymousUserAvatar() {
    std::call_once(guestOnce_, [this] {
        bool present = false;
        fetchImageForURL(kAnonymousUserAvatarURL, 1, true,
                         [&present](std::optional<vorn::ui::Image> image, auto, auto) { present = image.has_value(); });
        if (present) return;
        auto guest = DVYImageAssets::imageNamed("BigGuest");
        if (!guest) return;
        const auto colour = DVYUIColor(DVYStyle::sharedStyle().monogramGroupImageColor());
        storeImage(DVYImageCache::sharedInstance().tintedImageFromImage(*guest, colour), kAnonymousUserAvatarURL, false);
    });
    return storeFolder().value_or(defaultStoreFolder()) + "/" + sha1Hash(kAnonymousUserAvatarURL);
}
