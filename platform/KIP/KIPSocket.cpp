#include "KIP/KIPSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn {
namespace {

// A sockaddr_un for a path; when the path is too long, the folder is opened
// and the address goes through /proc/self/fd, which stays short.
struct UnixAddress {
    sockaddr_un addr{};
    socklen_t length = 0;
    int folderFd = -1;
    ~UnixAddress() {
        if (folderFd >= 0) ::close(folderFd);
    }
};

int makeAddress(const std::string& path, UnixAddress& out) {
    out.addr.sun_family = AF_UNIX;
    if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
    std::string target = path;
    if (path.size() >= sizeof(out.addr.sun_path)) {
        auto slash = path.rfind('/');
        if (slash == std::string::npos) return ENAMETOOLONG;
        std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        std::string leaf = path.substr(slash + 1);
        out.folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (out.folderFd < 0) return errno;
        target = "/proc/self/fd/" + std::to_string(out.folderFd) + "/" + leaf;
        if (target.size() >= sizeof(out.addr.sun_path)) return ENAMETOOLONG;
    }
    std::memcpy(out.addr.sun_path, target.data(), target.size());
    out.length = socklen_t(offsetof(sockaddr_un, sun_path) + target.size() + 1);
    return 0;
}

}  // namespace

KIPSocket& KIPSocket::operator=(KIPSocket&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int KIPSocket::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void KIPSocket::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KIPSocket::setNonBlocking() {
    int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
}

Expected<KIPSocket> KIPSocket::connectStream(const std::string& path) {
    UnixAddress address;
    if (int err = makeAddress(path, address)) return makeUnexpected(posixError(err, path));
    KIPSocket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.isValid()) return makeUnexpected(posixError(errno, path));
    int rc;
    do {
        rc = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address.addr), address.length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return makeUnexpected(posixError(errno, path));
    return s;
}

Expected<KIPSocket> KIPSocket::listenStream(const std::string& path, int backlog) {
    UnixAddress address;
    if (int err = makeAddress(path, address)) return makeUnexpected(posixError(err, path));
    KIPSocket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.isValid()) return makeUnexpected(posixError(errno, path));
    auto bindIt = [&] { return ::bind(s.fd(), reinterpret_cast<const sockaddr*>(&address.addr), address.length); };
    if (bindIt() != 0) {
        if (errno != EADDRINUSE) return makeUnexpected(posixError(errno, path));
        // A socket file left by a process that died: nobody answers on it.
        auto probe = connectStream(path);
        if (probe) return makeUnexpected(posixError(EADDRINUSE, path));
        if (probe.error().code != ECONNREFUSED) return makeUnexpected(probe.error());
        ::unlink(path.c_str());
        if (bindIt() != 0) return makeUnexpected(posixError(errno, path));
    }
    if (::listen(s.fd(), backlog) != 0) return makeUnexpected(posixError(errno, path));
    return s;
}

Expected<KIPSocket> KIPSocket::bindDatagram(const std::string& path) {
    UnixAddress address;
    if (int err = makeAddress(path, address)) return makeUnexpected(posixError(err, path));
    KIPSocket s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.isValid()) return makeUnexpected(posixError(errno, path));
    int on = 1;
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        return makeUnexpected(posixError(errno, path));
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) != 0)
        return makeUnexpected(posixError(errno, path));
    return s;
}

Expected<KIPSocket> KIPSocket::makeDatagram() {
    KIPSocket s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.isValid()) return makeUnexpected(posixError(errno));
    return s;
}

int KIPSocket::sendDatagramTo(const std::string& path, const void* bytes, std::size_t size) const {
    UnixAddress address;
    if (int err = makeAddress(path, address)) return err;
    ssize_t n;
    do {
        n = ::sendto(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address.addr),
                     address.length);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? errno : 0;
}

Expected<std::pair<KIPSocket, KIPSocket>> KIPSocket::makeStreamPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return makeUnexpected(posixError(errno));
    return std::pair<KIPSocket, KIPSocket>(KIPSocket(fds[0]), KIPSocket(fds[1]));
}

}  // namespace vorn
