#include "Quendle/QNDSocketListener.h"

#include "Quendle/QNDSocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
vorn::Error fail(int fd, const std::string& what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    return vorn::posixError(err, what);
}
}  // namespace

QNDSocketListener::QNDSocketListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

QNDSocketListener::~QNDSocketListener() {
    watch_.cancel();
    ::close(fd_);
}

vorn::Expected<std::unique_ptr<QNDSocketListener>> QNDSocketListener::listenOnTCP(const std::string& address,
                                                                                   std::uint16_t port) {
    auto socketAddress = QNDSocketAddress::make(address, port);
    if (!socketAddress) return vorn::makeUnexpected(vorn::posixError(EINVAL, address));
    const int family = socketAddress->family;
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return vorn::makeUnexpected(fail(fd, address));
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, socketAddress->get(), socketAddress->length) != 0 || ::listen(fd, 64) != 0)
        return vorn::makeUnexpected(fail(fd, address));
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    std::uint16_t boundPort = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                                : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return std::make_unique<QNDSocketListener>(fd, boundPort);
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
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (handler_) handler_(fd);
        else ::close(fd);
    }
}
