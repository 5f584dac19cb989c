#include "Foundation/FileUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <random>

namespace vorn {

namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
AtomicWriteFaultHook& faultHook() {
    static AtomicWriteFaultHook hook;
    return hook;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int reset() {
        int rc = 0;
        if (fd_ >= 0) rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string temporaryName(const std::string& path) {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t r;
    {
        std::lock_guard lock(m);
        r = rng();
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%016llx", static_cast<int>(::getpid()), static_cast<unsigned long long>(r));
    return path + suffix;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void setAtomicWriteFaultHookForTesting(AtomicWriteFaultHook hook) {
    std::lock_guard lock(hookMutex());
    faultHook() = std::move(hook);
}

Expected<Data> readFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK: a FIFO put where a file was expected must not hang the reader.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return makeUnexpected(posixError(errno, path));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return makeUnexpected(posixError(errno, path));
    if (S_ISDIR(st.st_mode)) return makeUnexpected(posixError(EISDIR, path));
    if (!S_ISREG(st.st_mode)) return makeUnexpected(posixError(EINVAL, path));
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return makeUnexpected(posixError(EFBIG, path));
    Data out(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            if (out.size() >= maxBytes + 1) break;  // grew past the cap while reading
            out.resize(std::min(maxBytes + 1, std::max<std::size_t>(out.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return makeUnexpected(posixError(errno, path));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) return makeUnexpected(posixError(EFBIG, path));
    out.resize(done);
    return out;
}

Expected<void> writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    const std::string temp = temporaryName(path);
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) return makeUnexpected(posixError(errno, path));
    auto fail = [&](int err) {
        fd.reset();
        ::unlink(temp.c_str());
        return makeUnexpected(posixError(err, path));
    };
    if (::fchmod(fd.get(), mode) != 0) return fail(errno);  // not narrowed by the umask
    if (!writeAll(fd.get(), bytes)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.reset() != 0) {
        ::unlink(temp.c_str());
        return makeUnexpected(posixError(errno, path));
    }
    AtomicWriteFaultHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = faultHook();
    }
    if (hook)
        if (auto e = hook(path)) return makeUnexpected(std::move(*e));
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return makeUnexpected(posixError(err, path));
    }
    FileDescriptor dir(::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());  // the rename is durable once the folder is synced
    return {};
}

Expected<void> createDirectory(const std::string& path, mode_t mode) {
    if (path.empty()) return makeUnexpected(posixError(ENOENT, path));
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        const std::size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/") continue;
        if (::mkdir(partial.c_str(), mode) == 0) {
            ::chmod(partial.c_str(), mode);  // not narrowed by the umask
            continue;
        }
        if (errno != EEXIST) return makeUnexpected(posixError(errno, partial));
        struct stat st{};
        if (::stat(partial.c_str(), &st) != 0) return makeUnexpected(posixError(errno, partial));
        if (!S_ISDIR(st.st_mode)) return makeUnexpected(posixError(ENOTDIR, partial));
    }
    return {};
}

Expected<void> preparePrivateFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kSecretFileMode);
    if (fd < 0) return makeUnexpected(posixError(errno, path));
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if ((st.st_mode & 0777) != kSecretFileMode && ::fchmod(fd, kSecretFileMode) != 0) {
        err = errno;
    }
    ::close(fd);
    if (err != 0) return makeUnexpected(posixError(err, path));
    return {};
}

Expected<void> removeItem(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);  // does not follow symbolic links
    if (ec) return makeUnexpected(posixError(ec.value(), path));
    return {};
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool directoryExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Expected<Value> readPropertyListFile(const std::string& path, const PropertyListLimits& limits) {
    auto bytes = readFile(path, limits.maxBytes);
    if (!bytes) return makeUnexpected(bytes.error());
    auto value = PropertyList::decode(*bytes, limits);
    if (!value) {
        Error e = value.error();
        e.userInfo.set(kFilePathErrorKey, path);
        return makeUnexpected(std::move(e));
    }
    return value;
}

Expected<void> writePropertyListFile(const std::string& path, const Value& value, PropertyListFormat format, mode_t mode) {
    auto bytes = PropertyList::encode(value, format);
    if (!bytes) return makeUnexpected(bytes.error());
    return writeFileAtomically(path, *bytes, mode);
}

}  // namespace vorn
