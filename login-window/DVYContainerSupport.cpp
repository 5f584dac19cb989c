#include "DVYContainerSupport.h"

#include "DVYLog.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kMaxRosterBytes = 16u << 20;
}

DVYContainerSupport& DVYContainerSupport::sharedInstance() {
    static DVYContainerSupport instance;
    return instance;
}

DVYContainerSupport::DVYContainerSupport(std::string libraryFolder) : libraryFolder_(std::move(libraryFolder)) {}

std::string DVYContainerSupport::containerLibraryDirectoryURL() const {
    if (!libraryFolder_.empty()) return libraryFolder_;
    return vorn::VornRoot::systemFolder() + "/Containers/com.quorvin.Doorvey/Library";
}

std::string DVYContainerSupport::classRosterInformationFileURL() const {
    const std::string folder = containerLibraryDirectoryURL() + "/Doorvey/Roster";
    if (!vorn::directoryExists(folder)) {
        if (auto made = vorn::createDirectory(folder, 0700); !made)
            DVYLog().debug("Error: Create folder failed %@", folder);
    }
    const std::string file = folder + "/ClassRoster.plist";
    DVYLog().debug("Reading roster information from %@", file);
    return file;
}

std::optional<vorn::Data> DVYContainerSupport::readTrustedRosterFile() const {
    const std::string path = classRosterInformationFileURL();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 &&
                   std::size_t(st.st_size) <= kMaxRosterBytes;
    if (!trusted) {
        ::close(fd);
        DVYLog().error("Ignoring the roster file: it is not a private file of this user");
        return std::nullopt;
    }
    vorn::Data bytes(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

std::shared_ptr<LYClassConfiguration> DVYContainerSupport::cachedClassConfiguration() const {
    auto bytes = readTrustedRosterFile();
    if (!bytes) return nullptr;
    auto configuration = LYClassConfiguration::unarchive(*bytes);
    return configuration ? *configuration : nullptr;
}

std::optional<vorn::Dictionary> DVYContainerSupport::cachedClassDictionary() const {
    auto bytes = readTrustedRosterFile();
    if (!bytes) return std::nullopt;
    auto value = vorn::PropertyList::decode(*bytes);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

vorn::Expected<void> DVYContainerSupport::writeRosterFile(std::span<const std::uint8_t> bytes) const {
    return vorn::writeFileAtomically(classRosterInformationFileURL(), bytes, vorn::kSecretFileMode);
}

vorn::Expected<void> DVYContainerSupport::removeRosterFile() const { return vorn::removeItem(classRosterInformationFileURL()); }

bool DVYContainerSupport::rosterFileExists() const { return vorn::fileExists(classRosterInformationFileURL()); }

std::string DVYContainerSupport::systemGroupContainerURL(const std::string& identifier) {
    return vorn::VornRoot::systemFolder() + "/Containers/" + identifier;
}
