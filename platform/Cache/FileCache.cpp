#include "Cache/FileCache.h"

#include "Log/Log.h"

#include <cerrno>

namespace vorn {

namespace {
const Logger& cacheLog() {
    static const Logger log("com.quorvin.cache", "FileCache");
    return log;
}
}  // namespace

FileCache::FileCache(std::shared_ptr<FileCacheFileStore> fileStore) : fileStore_(std::move(fileStore)) {}

void FileCache::setFaultHandler(std::weak_ptr<FileCacheFaultHandler> handler) {
    std::lock_guard lock(mutex_);
    faultHandler_ = std::move(handler);
}

void FileCache::setMaximumTotalFileSize(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    maximumSize_ = bytes;
}

void FileCache::setMaximumTotalFileCount(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    maximumCount_ = count;
}

std::uint64_t FileCache::maximumTotalFileSize() const {
    std::lock_guard lock(mutex_);
    return maximumSize_;
}

std::uint64_t FileCache::maximumTotalFileCount() const {
    std::lock_guard lock(mutex_);
    return maximumCount_;
}

void FileCache::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    for (const auto& entry : fileStore_->entries()) {
        order_.push_back(entry.name);
        items_[entry.name] = {entry.size, std::prev(order_.end())};
        totalSize_ += entry.size;
    }
}

void FileCache::forgetLocked(const std::string& identifier) {
    auto it = items_.find(identifier);
    if (it == items_.end()) return;
    totalSize_ -= it->second.size;
    order_.erase(it->second.position);
    items_.erase(it);
}

Expected<void> FileCache::storeFile(const std::string& identifier, const Data& contents) {
    if (!FileCacheFileStore::isValidIdentifier(identifier)) return makeUnexpected(posixError(EINVAL, identifier));
    std::lock_guard lock(mutex_);
    loadLocked();
    const std::uint64_t size = contents.size();
    if (size > maximumSize_ || maximumCount_ == 0) return makeUnexpected(posixError(EFBIG, identifier));
    // The old contents of the same file make room too.
    std::optional<Item> previous;
    if (auto it = items_.find(identifier); it != items_.end()) {
        previous = it->second;
        forgetLocked(identifier);
    }
    while (!order_.empty() && (totalSize_ + size > maximumSize_ || items_.size() + 1 > maximumCount_)) {
        const std::string victim = order_.front();
        if (auto removed = fileStore_->removeFile(victim); !removed)
            cacheLog().error("Failed to discard cached file %{public}@: %{public}@", victim, removed.error().description());
        forgetLocked(victim);
    }
    auto written = fileStore_->ensureDirectory();
    if (written) written = fileStore_->storeFile(identifier, contents);
    if (!written) {
        if (previous) {
            order_.push_back(identifier);
            items_[identifier] = {previous->size, std::prev(order_.end())};
            totalSize_ += previous->size;
        }
        return written;
    }
    order_.push_back(identifier);
    items_[identifier] = {size, std::prev(order_.end())};
    totalSize_ += size;
    return {};
}

void FileCache::fetchFile(const std::string& identifier,
                          std::function<void(std::optional<Data>, std::optional<Error>)> completion) {
    if (auto data = fileStore_->loadFile(identifier)) return completion(std::move(data), std::nullopt);
    std::shared_ptr<FileCacheFaultHandler> handler;
    {
        std::lock_guard lock(mutex_);
        handler = faultHandler_.lock();
    }
    if (!handler) return completion(std::nullopt, std::nullopt);
    handler->loadFileForIdentifier(*this, identifier, std::move(completion));
}

void FileCache::removeAllFiles() {
    std::lock_guard lock(mutex_);
    loadLocked();
    for (const auto& entry : fileStore_->entries()) (void)fileStore_->removeFile(entry.name);
    order_.clear();
    items_.clear();
    totalSize_ = 0;
}

std::uint64_t FileCache::totalFileSize() const {
    std::lock_guard lock(mutex_);
    const_cast<FileCache*>(this)->loadLocked();
    return totalSize_;
}

std::uint64_t FileCache::totalFileCount() const {
    std::lock_guard lock(mutex_);
    const_cast<FileCache*>(this)->loadLocked();
    return items_.size();
}

}  // namespace vorn
