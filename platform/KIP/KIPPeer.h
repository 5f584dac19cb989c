// Who is on the other end of a Unix socket: the kernel's credentials of the
// peer (SO_PEERCRED) and the executable it runs, read once when the
// connection is set up.
//
//   auto peer = KIPPeer::fromSocket(fd);
//   if (peer && peer->executablePath == "/usr/libexec/doorvey") ...
//
// The executable is read from /proc/<pid>/exe only when the process there is
// provably the one that connected (a pidfd from SO_PEERPIDFD that is still
// alive, or else an unchanged start time and a socket not hung up) and its
// effective uid is the socket's uid. Otherwise executablePath stays empty, so
// the peer matches no entitlements entry: a recycled pid never borrows
// another program's rights.
#pragma once

#include "Foundation/Error.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vorn {

struct KIPPeer {
    pid_t processIdentifier = 0;
    uid_t userIdentifier = uid_t(-1);
    gid_t groupIdentifier = gid_t(-1);
    std::string executablePath;   // resolved path; empty when it could not be established
    std::uint64_t startTime = 0;  // clock ticks after boot (field 22 of /proc/<pid>/stat)

    static Expected<KIPPeer> fromSocket(int fd);
    static KIPPeer currentProcess();
    // Start time of a process, 0 when it does not exist.
    static std::uint64_t processStartTime(pid_t pid);
};

}  // namespace vorn
