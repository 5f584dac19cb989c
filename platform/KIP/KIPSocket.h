// An owned Unix-domain socket descriptor and the few socket calls the KIP
// layer makes: stream connect and listen on a path, datagram sockets, peer
// credentials. Paths longer than sockaddr_un allows are reached through
// /proc/self/fd/<dir>/<leaf>, so deep temporary roots work too.
//
//   auto fd = KIPSocket::connectStream(VornRoot::runFolder() + "/com.quorvin.pupild");
//   if (!fd) return fd.error();          // VornPOSIXErrorDomain with the path
//   fd->setNonBlocking();
//
// Descriptors are close-on-exec. Move-only; the destructor closes.
#pragma once

#include "Foundation/Error.h"

#include <sys/types.h>

#include <string>

namespace vorn {

class KIPSocket {
public:
    KIPSocket() = default;
    explicit KIPSocket(int fd) : fd_(fd) {}
    ~KIPSocket() { reset(); }
    KIPSocket(KIPSocket&& other) noexcept : fd_(other.release()) {}
    KIPSocket& operator=(KIPSocket&& other) noexcept;
    KIPSocket(const KIPSocket&) = delete;
    KIPSocket& operator=(const KIPSocket&) = delete;

    int fd() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    int release();
    void reset();
    bool setNonBlocking();

    // A stream connection to the socket at path (blocking connect).
    static Expected<KIPSocket> connectStream(const std::string& path);
    // A listening stream socket bound at path with mode 0600 semantics left to
    // the folder. A socket file nobody listens on any more is replaced; a live
    // one gives EADDRINUSE.
    static Expected<KIPSocket> listenStream(const std::string& path, int backlog = 64);
    // A non-blocking datagram socket bound at path that receives the sender's
    // credentials with every datagram (SO_PASSCRED).
    static Expected<KIPSocket> bindDatagram(const std::string& path);
    // A non-blocking unbound datagram socket for sending.
    static Expected<KIPSocket> makeDatagram();
    // Sends one datagram to the socket at path; returns errno (0 on success).
    int sendDatagramTo(const std::string& path, const void* bytes, std::size_t size) const;
    // A connected pair (tests, benchmarks).
    static Expected<std::pair<KIPSocket, KIPSocket>> makeStreamPair();

private:
    int fd_ = -1;
};

}  // namespace vorn
