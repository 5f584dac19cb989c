#include "OVKFileBasedKeyedDataStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <cerrno>
#include <unistd.h>

OVKFileBasedKeyedDataStore::OVKFileBasedKeyedDataStore(std::string directoryURL) : directoryURL_(std::move(directoryURL)) {}

vorn::Expected<std::string> OVKFileBasedKeyedDataStore::pathForKey(const std::string& key) const {
    if (!vorn::VornRoot::isSafeName(key, 255)) return vorn::makeUnexpected(vorn::posixError(EINVAL, key));
    return directoryURL_ + "/" + key;
}

vorn::Expected<void> OVKFileBasedKeyedDataStore::setData(const std::optional<vorn::Data>& data, const std::string& key) {
    if (!data) return removeDataForKey(key);
    auto path = pathForKey(key);
    if (!path) return vorn::makeUnexpected(path.error());
    if (auto made = vorn::createDirectory(directoryURL_, 0700); !made) return made;
    return vorn::writeFileAtomically(*path, *data, vorn::kSecretFileMode);
}

vorn::Expected<std::optional<vorn::Data>> OVKFileBasedKeyedDataStore::dataForKey(const std::string& key) {
    auto path = pathForKey(key);
    if (!path) return vorn::makeUnexpected(path.error());
    if (!vorn::fileExists(*path)) return std::optional<vorn::Data>();
    auto bytes = vorn::readFile(*path);
    if (!bytes) return vorn::makeUnexpected(bytes.error());
    return std::optional<vorn::Data>(std::move(*bytes));
}

vorn::Expected<void> OVKFileBasedKeyedDataStore::removeDataForKey(const std::string& key) {
    auto path = pathForKey(key);
    if (!path) return vorn::makeUnexpected(path.error());
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) return vorn::makeUnexpected(vorn::posixError(errno, *path));
    return {};
}

vorn::Expected<void> OVKFileBasedKeyedDataStore::removeAllData() { return vorn::removeItem(directoryURL_); }
