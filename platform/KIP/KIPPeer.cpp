#include "KIP/KIPPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace vorn {
namespace {

std::string readExecutable(pid_t pid) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", int(pid));
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink(link, buffer, PATH_MAX);
    if (n <= 0) return {};
    std::string path(buffer, std::size_t(n));
    // A replaced or deleted executable: its old path names another file now.
    if (path.ends_with(" (deleted)")) return {};
    return path;
}

// The effective uid of a process, or -1.
long effectiveUid(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            long real = -1, effective = -1;
            fields >> real >> effective;
            return effective;
        }
    }
    return -1;
}

bool pidfdAlive(int pidfd) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
}

bool socketHungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

std::uint64_t KIPPeer::processStartTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    std::ifstream in(path);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields start after the last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 (state) is the first after ')'; the start time is field 22.
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
        if (index == 22) return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

Expected<KIPPeer> KIPPeer::fromSocket(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return makeUnexpected(posixError(errno));
    KIPPeer peer;
    peer.processIdentifier = cred.pid;
    peer.userIdentifier = cred.uid;
    peer.groupIdentifier = cred.gid;
    if (cred.pid <= 0) return peer;

    int pidfd = -1;
    length = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0) pidfd = -1;

    std::uint64_t before = processStartTime(cred.pid);
    std::string executable = readExecutable(cred.pid);
    long uid = effectiveUid(cred.pid);
    std::uint64_t after = processStartTime(cred.pid);

    bool sameProcess = before != 0 && before == after;
    if (pidfd >= 0) {
        sameProcess = sameProcess && pidfdAlive(pidfd);
        ::close(pidfd);
    } else {
        sameProcess = sameProcess && !socketHungUp(fd);
    }
    peer.startTime = before;
    if (sameProcess && uid >= 0 && uid_t(uid) == cred.uid) peer.executablePath = std::move(executable);
    return peer;
}

KIPPeer KIPPeer::currentProcess() {
    KIPPeer peer;
    peer.processIdentifier = ::getpid();
    peer.userIdentifier = ::geteuid();
    peer.groupIdentifier = ::getegid();
    peer.executablePath = readExecutable(peer.processIdentifier);
    peer.startTime = processStartTime(peer.processIdentifier);
    return peer;
}

}  // namespace vorn
