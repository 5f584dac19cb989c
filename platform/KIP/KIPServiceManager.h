// The process's side of the platform's service manager (systemd): listening
// sockets it created for our services before the process ran, and the notice
// that the process is ready.
//
//   auto inherited = KIPServiceManager::takeInheritedSocket("com.quorvin.pupild");
//   if (!inherited) return inherited.error();        // named for us, but not a listening stream socket
//   if (*inherited) adopt(std::move(**inherited));   // else bind our own
//   ...
//   KIPServiceManager::notifyReady();                // once every listener is resumed
//
// The sockets are read once per process from LISTEN_PID, LISTEN_FDS and
// LISTEN_FDNAMES (through libsystemd): only when LISTEN_PID names this process,
// so variables a parent left behind for itself are ignored. Each socket is
// matched by its name (the socket unit's FileDescriptorName=), which is the
// KIP service name. The environment is left as it is (changing it is not
// thread-safe); the descriptors are close-on-exec, so children never see them.
// Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "KIP/KIPSocket.h"

#include <optional>
#include <string>

namespace vorn {

class KIPServiceManager {
public:
    // The listening socket handed to this process under serviceName, taken out
    // of the process's pool; nullopt when there is none. A descriptor under
    // that name that is not a listening Unix stream socket is an error.
    static Expected<std::optional<KIPSocket>> takeInheritedSocket(const std::string& serviceName);
    // Puts a taken socket back (a listener that stops), so that a later
    // listener for the same service adopts it again instead of binding a path
    // the service manager owns.
    static void returnInheritedSocket(const std::string& serviceName, KIPSocket socket);
    // Whether the service manager handed this process any socket: the process
    // was started on demand for a connection.
    static bool wasStartedForSocket();
    // READY=1 to the service manager, when it asked for it (NOTIFY_SOCKET);
    // nothing otherwise. Failures are logged.
    static void notifyReady();
};

}  // namespace vorn
