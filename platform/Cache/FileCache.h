// A folder of cached files kept within a total size and a file count: storing
// a file that would exceed either limit first discards the files stored
// longest ago until it fits. A file larger than the size limit is not kept.
//
//   auto store = std::make_shared<FileCacheFileStore>(folder, 0700);
//   FileCache cache(store);
//   cache.setMaximumTotalFileSize(100 << 20);
//   cache.setMaximumTotalFileCount(200);
//   cache.storeFile("name", bytes);
//   cache.fetchFile("name", [](std::optional<Data> d, std::optional<Error> e) { ... });
//
// The folder's existing files are counted the first time the cache is used, so
// a cache starts with what an earlier process left. Thread-safe.
#pragma once

#include "Cache/FileCacheFaultHandler.h"
#include "Cache/FileCacheFileStore.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace vorn {

class FileCache {
public:
    explicit FileCache(std::shared_ptr<FileCacheFileStore> fileStore);

    const std::shared_ptr<FileCacheFileStore>& fileStore() const { return fileStore_; }
    void setFaultHandler(std::weak_ptr<FileCacheFaultHandler> handler);
    void setMaximumTotalFileSize(std::uint64_t bytes);
    void setMaximumTotalFileCount(std::uint64_t count);
    std::uint64_t maximumTotalFileSize() const;
    std::uint64_t maximumTotalFileCount() const;

    // Stores (or replaces) a file, discarding older files to stay within the limits.
    Expected<void> storeFile(const std::string& identifier, const Data& contents);
    // The cached file, else whatever the fault handler gives (nothing without one).
    void fetchFile(const std::string& identifier,
                   std::function<void(std::optional<Data>, std::optional<Error>)> completion);
    void removeAllFiles();

    std::uint64_t totalFileSize() const;
    std::uint64_t totalFileCount() const;

private:
    void loadLocked();
    void forgetLocked(const std::string& identifier);

    std::shared_ptr<FileCacheFileStore> fileStore_;
    std::weak_ptr<FileCacheFaultHandler> faultHandler_;
    mutable std::mutex mutex_;
    bool loaded_ = false;
    std::uint64_t maximumSize_ = UINT64_MAX;
    std::uint64_t maximumCount_ = UINT64_MAX;
    std::uint64_t totalSize_ = 0;
    std::list<std::string> order_;  // oldest first
    struct Item {
        std::uint64_t size;
        std::list<std::string>::iterator position;
    };
    std::map<std::string, Item> items_;
};

}  // namespace vorn
