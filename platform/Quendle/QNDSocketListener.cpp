#include "Quendle/QNDSocketListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
vorn::Error fail(int fd, const std::string& what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    return vorn::posixError(err, what);
}
}  // namespace

QNDSocketListener::QNDSocketListener(int fd, std::string path, std::uint16_t port)
    : fd_(fd), path_(std::move(path)), port_(port) {}

QNDSocketListener::~QNDSocketListener() {
    watch_.cancel();
    ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

vorn::Expected<std::unique_ptr<QNDSocketListener>> QNDSocketListener::listenOnUnixPath(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return vorn::makeUnexpected(vorn::posixError(ENAMETOOLONG, path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return vorn::makeUnexpected(fail(fd, path));
    ::unlink(path.c_str());  // a stale socket of an earlier run
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0)
        return vorn::makeUnexpected(fail(fd, path));
    return std::make_unique<QNDSocketListener>(fd, path, 0);
}

vorn::Expected<std::unique_ptr<QNDSocketListener>> QNDSocketListener::listenOnTCP(const std::string& address,
                                                                                   std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        return vorn::makeUnexpected(vorn::posixError(EINVAL, address));
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return vorn::makeUnexpected(fail(fd, address));
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0)
        return vorn::makeUnexpected(fail(fd, address));
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    std::uint16_t boundPort = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                                : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return std::make_unique<QNDSocketListener>(fd, std::string(), boundPort);
}

void QNDSocketListener::setAcceptHandler(std::function<void(int fd)> handler) {
    handler_ = std::move(handler);
    watch_.cancel();
    watch_ = vorn::RunLoop::main().watch(fd_, vorn::WatchEvents::Readable, [this](vorn::WatchEvents) { acceptAll(); });
}

void QNDSocketListener::acceptAll() {
    for (int i = 0; i < 64; ++i) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;  // EAGAIN, or a connection that went away before we took it
        if (path_.empty()) {
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        }
        if (handler_) handler_(fd);
        else ::close(fd);
    }
}
