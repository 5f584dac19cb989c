#include "PUPDeckhallFileCacheBackedKeyedDataStore.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"

namespace {
const vorn::Logger& cacheLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}
// Private to the student: downloads of photos and shared resources.
constexpr mode_t kCacheDirectoryMode = 0700;
}  // namespace

std::shared_ptr<PUPDeckhallFileCacheBackedKeyedDataStore> PUPDeckhallFileCacheBackedKeyedDataStore::make(
    std::string directoryURL, std::uint64_t maximumTotalFileSize, std::uint64_t maximumTotalFileCount) {
    auto store = std::make_shared<PUPDeckhallFileCacheBackedKeyedDataStore>(std::move(directoryURL), maximumTotalFileSize,
                                                                            maximumTotalFileCount);
    store->fileCache_->setFaultHandler(store->weak_from_this());
    return store;
}

PUPDeckhallFileCacheBackedKeyedDataStore::PUPDeckhallFileCacheBackedKeyedDataStore(std::string directoryURL,
                                                                                   std::uint64_t size, std::uint64_t count)
    : directoryURL_(std::move(directoryURL)),
      fileStore_(std::make_shared<vorn::FileCacheFileStore>(directoryURL_, kCacheDirectoryMode)),
      fileCache_(std::make_shared<vorn::FileCache>(fileStore_)) {
    fileCache_->setMaximumTotalFileSize(size);
    fileCache_->setMaximumTotalFileCount(count);
}

void PUPDeckhallFileCacheBackedKeyedDataStore::createDirectoryIfNeeded() {
    if (auto made = fileStore_->ensureDirectory(); !made)
        cacheLog().error("Error creating directory in Deckhall file cache backed keyed data store: %{public}@",
                         made.error().description());
}

vorn::Expected<void> PUPDeckhallFileCacheBackedKeyedDataStore::setData(const std::optional<vorn::Data>& data,
                                                                      const std::string& key) {
    if (!data) return removeDataForKey(key);
    createDirectoryIfNeeded();
    if (auto stored = fileCache_->storeFile(key, *data); !stored)
        cacheLog().debug("File cache did not keep %{public}@: %{public}@", key, stored.error().description());
    return {};
}

vorn::Expected<std::optional<vorn::Data>> PUPDeckhallFileCacheBackedKeyedDataStore::dataForKey(const std::string& key) {
    return fileStore_->loadFile(key);
}

vorn::Expected<void> PUPDeckhallFileCacheBackedKeyedDataStore::removeDataForKey(const std::string& key) {
    return vorn::makeUnexpected(vorn::posixError(ENOTSUP, key));
}

vorn::Expected<void> PUPDeckhallFileCacheBackedKeyedDataStore::removeAllData() {
    fileCache_->removeAllFiles();
    return {};
}

void PUPDeckhallFileCacheBackedKeyedDataStore::loadFileForIdentifier(
    vorn::FileCache&, const std::string&,
    std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) {
    completion(std::nullopt, std::nullopt);
}
