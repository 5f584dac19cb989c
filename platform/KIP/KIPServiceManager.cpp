#include "KIP/KIPServiceManager.h"

#include "Foundation/Immortal.h"
#include "KIP/KIPError.h"
#include "Log/Log.h"

#include <systemd/sd-daemon.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "ServiceManager");
    return logger;
}

struct Pool {
    std::mutex mutex;
    bool loaded = false;
    bool startedForSocket = false;
    std::multimap<std::string, int> sockets;  // name -> descriptor, in the order handed over
};

Pool& pool() {
    static Immortal<Pool> shared;
    return shared.value;
}

void loadLocked(Pool& p) {
    if (p.loaded) return;
    p.loaded = true;
    char** names = nullptr;
    // 0: keep the environment; libsystemd answers 0 when LISTEN_PID is another process.
    const int count = ::sd_listen_fds_with_names(0, &names);
    if (count < 0) {
        log().error("Cannot read the sockets passed by the service manager: %{public}s", std::strerror(-count));
        return;
    }
    for (int i = 0; i < count; ++i) {
        p.sockets.emplace(names && names[i] ? names[i] : "unknown", SD_LISTEN_FDS_START + i);
        if (names) std::free(names[i]);
    }
    std::free(names);
    p.startedForSocket = count > 0;
    if (count > 0) log().info("The service manager passed %d socket(s)", count);
}

}  // namespace

Expected<std::optional<KIPSocket>> KIPServiceManager::takeInheritedSocket(const std::string& serviceName) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    loadLocked(p);
    auto it = p.sockets.find(serviceName);
    if (it == p.sockets.end()) return std::optional<KIPSocket>{};
    const int fd = it->second;
    if (::sd_is_socket_unix(fd, SOCK_STREAM, 1, nullptr, 0) <= 0)
        return makeUnexpected(makeKIPError(kKIPErrorConnectionInvalid,
                                           "the descriptor the service manager passed for " + serviceName +
                                               " is not a listening Unix stream socket"));
    p.sockets.erase(it);
    KIPSocket socket(fd);
    if (!socket.setNonBlocking()) {
        const int error = errno;
        (void)socket.release();  // stays the service manager's; we keep our hands off it
        p.sockets.emplace(serviceName, fd);
        return makeUnexpected(posixError(error, serviceName));
    }
    return std::optional<KIPSocket>{std::move(socket)};
}

void KIPServiceManager::returnInheritedSocket(const std::string& serviceName, KIPSocket socket) {
    if (!socket.isValid()) return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.sockets.emplace(serviceName, socket.release());
}

bool KIPServiceManager::wasStartedForSocket() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    loadLocked(p);
    return p.startedForSocket;
}

void KIPServiceManager::notifyReady() {
    const int sent = ::sd_notify(0, "READY=1");
    if (sent < 0) log().error("Cannot tell the service manager that the service is ready: %{public}s", std::strerror(-sent));
    else if (sent > 0) log().info("Told the service manager that the service is ready");
}

}  // namespace vorn
