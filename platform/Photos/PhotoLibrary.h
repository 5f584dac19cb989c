// The photo library: a folder under the user's Library/Photos in the root
// with the images (Originals/<uuid>.jpg, Thumbnails/<uuid>.jpg) and a SQLite
// database (WAL) of their rows.
//
//   auto library = PhotoLibrary::sharedPhotoLibrary();
//   auto saved = library->fetchAssets({*Predicate::make("savedAssetType = %d", {Value(1)})});
//   library->registerChangeObserver(weakSelf);       // photoLibraryDidChange on the library's queue
//   library->performChanges([&](PhotoLibraryChangeRequest& r) { r.deleteAssets(uuids); },
//                           [](bool ok, std::optional<Error> e) { ... });   // on the library's queue
//
// Writes run in order on the library's serial queue, each in one transaction,
// files written atomically before their row; fetches may run on any thread.
// Observers are told after each change, from the library's queue.
#pragma once

#include "Photos/FetchResult.h"
#include "Photos/PhotoLibraryChange.h"

#include "Foundation/DispatchQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace vorn {

class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PhotoLibraryChange& change) = 0;
};

// A new photo as the assets saver hands it over.
struct NewPhotoRecord {
    std::string uuid;
    Date creationDate;
    std::int64_t savedAssetType = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int orientation = 1;
    Data jpeg;
    Data thumbnailJPEG;
    Data metadata;  // binary property list
    std::shared_ptr<PixelBuffer> inFlightImage;
};

// What one change block asks for; applied together when the block returns.
class PhotoLibraryChangeRequest {
public:
    void deleteAssets(std::vector<std::string> uuids) { deletions.insert(deletions.end(), uuids.begin(), uuids.end()); }
    void createAsset(NewPhotoRecord record) { creations.push_back(std::move(record)); }
    void addAssetsToAlbum(std::string album, std::vector<std::string> uuids) {
        albumAdditions.emplace_back(std::move(album), std::move(uuids));
    }

    std::vector<std::string> deletions;
    std::vector<NewPhotoRecord> creations;
    std::vector<std::pair<std::string, std::vector<std::string>>> albumAdditions;
};

class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
    static constexpr int kMasterThumbnailSide = 256;  // the thumbnail format, pixels on the longer side

    // The library of the current user (VORN_USER, else the login name, else "mobile") in the root.
    static std::shared_ptr<PhotoLibrary> sharedPhotoLibrary();
    // Forgets the shared library (the root changed).
    static void resetSharedPhotoLibrary();
    static Expected<std::shared_ptr<PhotoLibrary>> openAtFolder(const std::string& folder);
    static std::string currentUserName();

    static void setMultithreadedAccessAssertionsEnabled(bool enabled);
    static bool multithreadedAccessAssertionsEnabled();

    ~PhotoLibrary();

    const std::string& folder() const { return folder_; }
    // Why the library is unavailable, when it is.
    const std::optional<Error>& openError() const { return openError_; }

    Expected<FetchResult> fetchAssets(const FetchOptions& options);
    std::shared_ptr<const PhotoAsset> assetWithUUID(const std::string& uuid);
    // How many albums hold any of the photos.
    std::size_t albumCountContainingAssets(const std::vector<std::string>& uuids);
    std::string originalPath(const PhotoAsset& asset) const;
    std::string thumbnailPath(const PhotoAsset& asset) const;

    void registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer);
    void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);

    using ChangeBlock = std::function<void(PhotoLibraryChangeRequest&)>;
    using ChangeCompletion = std::function<void(bool success, std::optional<Error> error)>;
    void performChanges(ChangeBlock changes, ChangeCompletion completion);

    // Tests: waits for the queued changes.
    void drain() { queue_->drain(); }

    PhotoLibrary(std::string folder);  // use openAtFolder()

private:
    Expected<void> open();
    Expected<std::set<std::string>> apply(PhotoLibraryChangeRequest& request, std::set<std::string>& removed,
                                          std::set<std::string>& changed);
    void post(std::set<std::string> inserted, std::set<std::string> removed, std::set<std::string> changed);

    std::string folder_;
    std::optional<Error> openError_;
    std::mutex dbMutex_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<DispatchQueue> queue_;
    std::mutex observersMutex_;
    std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers_;
    std::mutex inFlightMutex_;
    std::vector<std::pair<std::string, std::shared_ptr<PixelBuffer>>> inFlight_;
};

}  // namespace vorn
