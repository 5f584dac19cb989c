#include "PUPFileBackedDirectoryDataStore.h"

#include "Foundation/Assert.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const vorn::Logger& storeLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Configuration");
    return log;
}
}  // namespace

PUPFileBackedDirectoryDataStore::PUPFileBackedDirectoryDataStore(std::string baseURL) : mBaseURL(std::move(baseURL)) {
    const bool URL = !mBaseURL.empty();
    VORN_PARAMETER_ASSERT(URL);
}

std::string PUPFileBackedDirectoryDataStore::pup_urlForKey(const std::string& key) const {
    std::string relative = key;
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    return mBaseURL + "/" + relative;
}

vorn::Expected<std::string> PUPFileBackedDirectoryDataStore::safeURLForKey(const std::string& key) const {
    std::string relative = key;
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    // Links are checked as far as the path exists; a base not made yet holds none.
    if (vorn::directoryExists(mBaseURL)) {
        auto resolved = vorn::VornRoot::resolveInside(mBaseURL, relative);
        if (!resolved) return vorn::makeUnexpected(resolved.error());
    } else {
        std::size_t start = 0;
        while (start <= relative.size()) {
            const std::size_t end = std::min(relative.find('/', start), relative.size());
            const std::string component = relative.substr(start, end - start);
            if (component.empty() || component == "." || component == "..")
                return vorn::makeUnexpected(vorn::posixError(EINVAL, key));
            start = end + 1;
        }
    }
    return pup_urlForKey(key);
}

std::optional<vorn::Value> PUPFileBackedDirectoryDataStore::pup_plistObjectForKey(const std::string& key) const {
    auto url = safeURLForKey(key);
    if (!url) return std::nullopt;
    auto bytes = vorn::readFile(*url);
    if (!bytes) return std::nullopt;
    auto object = vorn::PropertyList::decode(*bytes);
    if (!object) {
        storeLog().error("Failed to deserialize data in %{public}@: %{public}@", *url, object.error().description());
        return std::nullopt;
    }
    return std::move(*object);
}

std::optional<std::string> PUPFileBackedDirectoryDataStore::pup_versionStampForKey(const std::string& key) const {
    // No link check here: a stamp only says whether the file a caller read is
    // still the same one, unchanged; any other file (also one reached through
    // a link put in since) has another stamp, and the caller's read checks it.
    const std::string url = pup_urlForKey(key);
    struct stat st {};
    if (::stat(url.c_str(), &st) != 0) {
        if (errno == ENOENT) return url + "|absent";
        return std::nullopt;
    }
    // A writer that replaces the file makes a new inode; one that rewrites it
    // in place moves its change time.
    return url + "|" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
           ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

bool PUPFileBackedDirectoryDataStore::pup_setPlistObject(const std::optional<vorn::Value>& object, const std::string& key) {
    auto url = safeURLForKey(key);
    if (!url) {
        storeLog().error("Failed to write data for key %{public}@: %{public}@", key, url.error().description());
        return false;
    }
    const std::string folder = url->substr(0, url->rfind('/'));
    if (!vorn::directoryExists(folder) && !vorn::createDirectory(folder, 0755)) {
        storeLog().error("Failed to create directory %{public}@", folder);
        return false;
    }
    if (!object) return ::unlink(url->c_str()) == 0;
    auto bytes = vorn::PropertyList::encode(*object, vorn::PropertyListFormat::Binary);
    if (!bytes) {
        storeLog().error("Failed to serialize object %{public}@ for key %{public}@: %{public}@", object->description(), key,
                         bytes.error().description());
        return false;
    }
    if (auto written = vorn::writeFileAtomically(*url, *bytes, vorn::kSecretFileMode); !written) {
        storeLog().error("Failed to write data for key %{public}@: %{public}@", key, written.error().description());
        return false;
    }
    return true;
}
