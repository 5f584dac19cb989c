// The login window's store of users' photos: square PNGs in
// <root>/system/Containers/systemgroup.com.quorvin.userimagecache/Library/Caches/ImageCache
// (0700, files 0600), named by the SHA-1 of their address, at most 200 files
// and 100 MiB. Photos come from pupild; one fetch per user runs on a queue of
// ten, timeouts and a missing network are retried (10 times in a row at most).
//
//   auto cache = DVYPersistentImageCache::sharedCache();
//   cache->cancelAllPendingImageFetchOperations();
//   cache->fetchImagesAsyncForUsers(roster.students);        // each user's localMediumImageURL is set when done
//   cache->fetchImageForURL(url, 1, true, [](auto image, auto localURL, auto error) { ... });
//
// Only https addresses are fetched. Bytes over 4 MiB or images over 4096
// pixels a side count as no image. A user's retryCount and
// localMediumImageURL change on the main queue.
#pragma once

#include "Cache/FileCache.h"
#include "Cache/FileCacheFaultHandler.h"
#include "DVYReachability.h"
#include "Lobby/LYUser.h"
#include "Quendle/QNDOperationQueue.h"
#include "UI/Image.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DVYPersistentImageCache final : public vorn::FileCacheFaultHandler,
                                      public std::enable_shared_from_this<DVYPersistentImageCache> {
public:
    static constexpr std::uint64_t kMaximumTotalFileSize = 100u << 20;
    static constexpr std::uint64_t kMaximumTotalFileCount = 200;
    static constexpr std::int64_t kMaximumRetries = 10;
    static constexpr const char* kAnonymousUserAvatarURL = "AnonymousUserAvatarURL";

    using DataReply = std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)>;
    using ResourceFetcher = std::function<void(const std::string& url, DataReply reply)>;
    using Completion = std::function<void(std::optional<vorn::ui::Image>, std::optional<std::string> localURL, std::optional<vorn::Error>)>;

    static std::shared_ptr<DVYPersistentImageCache> sharedCache();
    // Another store (tests): its folder (none: the store is missing), where bytes come from
    // (pupild by default) and the reachability a no-network retry waits on.
    static std::shared_ptr<DVYPersistentImageCache> make(std::optional<std::string> folder, ResourceFetcher fetcher = nullptr,
                                                         std::shared_ptr<DVYReachability> reachability = nullptr);
    static std::string defaultStoreFolder();
    // 40 lower-case hex digits.
    static std::string sha1Hash(const std::string& text);

    // The folder, or none when it cannot be made (logged).
    std::optional<std::string> storeFolder();
    void fetchImagesAsyncForUsers(const std::vector<std::shared_ptr<LYUser>>& users);
    void cancelAllPendingImageFetchOperations();
    void fetchImageForURL(const std::string& url, int destination, bool scaleToSquareImage, Completion completion);
    std::string urlForAnonymousUserAvatar();
    // Told when a user's photo changed (the contact cache by default); main thread.
    void setImageDidChangeHandler(std::function<void(const LYUser&)> handler) { imageDidChange_ = std::move(handler); }

    QNDOperationQueue& fetchQueue() { return fetchQueue_; }
    vorn::FileCache* fileCache();

    void loadFileForIdentifier(vorn::FileCache& cache, const std::string& identifier, DataReply completion) override;

    // Enqueues one fetch for the user; the finish handler retries or records the result.
    void addImageFetchOperationToQueueForUser(const std::shared_ptr<LYUser>& user, std::uint64_t imageSize);

private:
    DVYPersistentImageCache(std::optional<std::string> folder, ResourceFetcher fetcher, std::shared_ptr<DVYReachability> reachability);
    void imageFetchDidFinish(std::optional<vorn::Error> error, std::optional<std::string> localURL,
                             const std::shared_ptr<LYUser>& user, std::uint64_t imageSize);
    void storeImage(const vorn::ui::Image& image, const std::string& url, bool square);

    std::optional<std::string> folder_;
    ResourceFetcher fetcher_;
    std::shared_ptr<DVYReachability> reachability_;
    std::function<void(const LYUser&)> imageDidChange_;
    QNDOperationQueue fetchQueue_;
    std::once_flag storeOnce_, guestOnce_;
    std::optional<std::string> readyFolder_;
    std::unique_ptr<vorn::FileCache> fileCache_;
};
