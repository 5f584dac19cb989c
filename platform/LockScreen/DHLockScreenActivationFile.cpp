#include "LockScreen/DHLockScreenActivationFile.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr std::size_t kMaxFileBytes = 64 * 1024;

vorn::Error refused(const std::string& path, const std::string& reason) {
    vorn::Dictionary info;
    info.set(vorn::kFilePathErrorKey, vorn::Value(path));
    info.set(vorn::kLocalizedDescriptionKey, vorn::Value(reason));
    return vorn::Error(vorn::kPOSIXErrorDomain, EPERM, std::move(info));
}
}  // namespace

std::string DHLockScreenActivationFile::folder() { return vorn::VornRoot::runFolder() + "/lockscreen"; }

std::string DHLockScreenActivationFile::pathForBundle(const std::string& bundle) { return folder() + "/" + bundle + ".plist"; }

vorn::Expected<vorn::Dictionary> DHLockScreenActivationFile::read(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) return vorn::makeUnexpected(refused(path, "The activation file is a symbolic link."));
        return vorn::makeUnexpected(vorn::posixError(errno, path));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0) return vorn::makeUnexpected(vorn::posixError(errno, path));
    if (!S_ISREG(st.st_mode)) return vorn::makeUnexpected(refused(path, "The activation file is not a regular file."));
    if (st.st_uid != ::getuid()) return vorn::makeUnexpected(refused(path, "The activation file belongs to another user."));
    if ((st.st_mode & 07777) != 0600) return vorn::makeUnexpected(refused(path, "The activation file is not of mode 0600."));
    if (st.st_size < 0 || std::size_t(st.st_size) > kMaxFileBytes)
        return vorn::makeUnexpected(refused(path, "The activation file is too large."));
    vorn::Data bytes(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vorn::makeUnexpected(vorn::posixError(errno, path));
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    auto value = vorn::PropertyList::decode(bytes, vorn::PropertyListLimits{kMaxFileBytes, 16});
    if (!value) return vorn::makeUnexpected(value.error());
    const vorn::Dictionary* top = value->asDictionary();
    const vorn::Value* context = top ? top->find("ActivationContext") : nullptr;
    if (!context || !context->asDictionary())
        return vorn::makeUnexpected(vorn::PropertyList::corruptError("The activation file holds no ActivationContext dictionary."));
    return *context->asDictionary();
}

std::vector<std::string> DHLockScreenActivationFile::bundlesWithFiles() {
    std::vector<std::string> out;
    DIR* dir = ::opendir(folder().c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        const std::string suffix = ".plist";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string bundle = name.substr(0, name.size() - suffix.size());
        if (vorn::VornRoot::isSafeName(bundle, 64)) out.push_back(bundle);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

vorn::Expected<void> DHLockScreenActivationFile::remove(const std::string& bundle) {
    if (!vorn::VornRoot::isSafeName(bundle, 64)) return vorn::makeUnexpected(vorn::posixError(EINVAL, bundle));
    if (::unlink(pathForBundle(bundle).c_str()) != 0 && errno != ENOENT)
        return vorn::makeUnexpected(vorn::posixError(errno, pathForBundle(bundle)));
    return {};
}
