#include "Cache/FileCacheFileStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {
constexpr std::size_t kMaxIdentifierLength = 255;

bool isInterruptedWrite(const std::string& name) { return name.find(".tmp-") != std::string::npos; }
}  // namespace

FileCacheFileStore::FileCacheFileStore(std::string directory, mode_t directoryMode)
    : directory_(std::move(directory)), directoryMode_(directoryMode) {}

bool FileCacheFileStore::isValidIdentifier(const std::string& identifier) {
    return VornRoot::isSafeName(identifier, kMaxIdentifierLength) && !isInterruptedWrite(identifier);
}

Expected<void> FileCacheFileStore::ensureDirectory() const {
    if (auto made = createDirectory(directory_, directoryMode_); !made) return made;
    struct stat st {};
    if (::stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return makeUnexpected(posixError(ENOTDIR, directory_));
    return {};
}

Expected<void> FileCacheFileStore::storeFile(const std::string& identifier, const Data& contents) const {
    if (!isValidIdentifier(identifier)) return makeUnexpected(posixError(EINVAL, identifier));
    return writeFileAtomically(directory_ + "/" + identifier, contents, kSecretFileMode);
}

std::optional<Data> FileCacheFileStore::loadFile(const std::string& identifier) const {
    if (!isValidIdentifier(identifier)) return std::nullopt;
    const std::string path = directory_ + "/" + identifier;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Something else put in an entry's place (a link, a folder, a FIFO) is never
    // followed or read; it is removed so the entry can be stored again.
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) ::rmdir(path.c_str());
        else ::unlink(path.c_str());
        return std::nullopt;
    }
    auto bytes = readFile(path, std::size_t(-1) >> 1);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

Expected<void> FileCacheFileStore::removeFile(const std::string& identifier) const {
    if (!isValidIdentifier(identifier)) return makeUnexpected(posixError(EINVAL, identifier));
    if (::unlink((directory_ + "/" + identifier).c_str()) != 0 && errno != ENOENT)
        return makeUnexpected(posixError(errno, directory_ + "/" + identifier));
    return {};
}

std::vector<FileCacheFileStore::Entry> FileCacheFileStore::entries() const {
    std::vector<Entry> result;
    DIR* dir = ::opendir(directory_.c_str());
    if (!dir) return result;
    while (auto* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = directory_ + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (isInterruptedWrite(name)) {
            ::unlink(path.c_str());
            continue;
        }
        if (!isValidIdentifier(name)) continue;
        result.push_back({name, std::uint64_t(st.st_size),
                          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    std::sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        return a.modificationNanoseconds != b.modificationNanoseconds ? a.modificationNanoseconds < b.modificationNanoseconds
                                                                      : a.name < b.name;
    });
    return result;
}

}  // namespace vorn
