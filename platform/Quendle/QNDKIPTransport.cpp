#include "Quendle/QNDKIPTransport.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QNDKIPTransport::QNDKIPTransport(int connectedUnixSocket) : QNDStreamTransport(connectedUnixSocket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (fd() >= 0 && ::getsockopt(fd(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
        peerPid_ = credentials.pid;
        peerUid_ = credentials.uid;
    }
}

vorn::Expected<std::shared_ptr<QNDKIPTransport>> QNDKIPTransport::connectToPath(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return vorn::makeUnexpected(vorn::posixError(ENAMETOOLONG, path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return vorn::makeUnexpected(vorn::posixError(errno, path));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int err = errno;
        ::close(fd);
        return vorn::makeUnexpected(vorn::posixError(err, path));
    }
    return std::make_shared<QNDKIPTransport>(fd);
}

std::string QNDKIPTransport::description() const {
    return "<QNDKIPTransport peer pid " + std::to_string(peerPid_) + ">";
}
