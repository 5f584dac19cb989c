#include "Users/UMUserManagerState.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace vorn {
namespace {

class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

UMUserManagerState::UMUserManagerState(std::string path) : path_(std::move(path)) {}

std::string UMUserManagerState::defaultPath() {
    return VornRoot::systemFolder() + "/Library/UserManagement/State.plist";
}

Expected<Dictionary> UMUserManagerState::read() const {
    if (!fileExists(path_)) return Dictionary{};
    auto value = readPropertyListFile(path_);
    if (!value) return makeUnexpected(value.error());
    if (!value->isDictionary()) return makeUnexpected(Error(kVornFoundationErrorDomain, 3840, Dictionary{{kLocalizedDescriptionKey, "state is not a dictionary"}}));
    return *value->asDictionary();
}

Expected<void> UMUserManagerState::update(const std::function<void(Dictionary&)>& change) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    FileLock lock(path_ + ".lock");
    if (!lock.ok()) return makeUnexpected(posixError(errno, path_ + ".lock"));
    auto state = read();
    if (!state) return makeUnexpected(state.error());
    change(*state);
    return writePropertyListFile(path_, Value(*state));
}

}  // namespace vorn
