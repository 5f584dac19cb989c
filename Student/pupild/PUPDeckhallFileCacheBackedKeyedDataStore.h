// A keyed store (key -> bytes) kept as files in one folder by the platform's
// file cache, which holds the folder within a total size and a file count.
// The resource cache keeps downloads here. Keys are opaque file names; a
// stored value may be discarded later, so callers treat a miss as a cache miss.
//
//   auto store = PUPDeckhallFileCacheBackedKeyedDataStore::make(folder, 100 << 20, 200);
//   store->setData(bytes, sha1Hex);
//   auto bytes = store->dataForKey(sha1Hex);   // none: not cached (or discarded)
//
// The folder is made 0700 before each store (the cached downloads are the
// student's). Removing a single key is not supported. Main thread.
#pragma once

#include "OVKKeyedDataStoreProtocol.h"

#include "Cache/FileCache.h"

#include <memory>

class PUPDeckhallFileCacheBackedKeyedDataStore : public OVKKeyedDataStoreProtocol,
                                                 public vorn::FileCacheFaultHandler,
                                                 public std::enable_shared_from_this<PUPDeckhallFileCacheBackedKeyedDataStore> {
public:
    static std::shared_ptr<PUPDeckhallFileCacheBackedKeyedDataStore> make(std::string directoryURL,
                                                                           std::uint64_t maximumTotalFileSize,
                                                                           std::uint64_t maximumTotalFileCount);

    const std::string& directoryURL() const { return directoryURL_; }
    const std::shared_ptr<vorn::FileCacheFileStore>& fileStore() const { return fileStore_; }
    const std::shared_ptr<vorn::FileCache>& fileCache() const { return fileCache_; }

    // Always succeeds with data (a failed file write is only logged); no data: removeDataForKey.
    vorn::Expected<void> setData(const std::optional<vorn::Data>& data, const std::string& key) override;
    vorn::Expected<std::optional<vorn::Data>> dataForKey(const std::string& key) override;
    // Not supported: an error, and the file stays.
    vorn::Expected<void> removeDataForKey(const std::string& key) override;
    vorn::Expected<void> removeAllData() override;

    // Never fetches a missing file from anywhere.
    void loadFileForIdentifier(vorn::FileCache& cache, const std::string& identifier,
                               std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) override;

    PUPDeckhallFileCacheBackedKeyedDataStore(std::string directoryURL, std::uint64_t size, std::uint64_t count);  // use make()

private:
    void createDirectoryIfNeeded();

    std::string directoryURL_;
    std::shared_ptr<vorn::FileCacheFileStore> fileStore_;
    std::shared_ptr<vorn::FileCache> fileCache_;
};
