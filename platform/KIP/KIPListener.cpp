#include "KIP/KIPListener.h"

#include "Foundation/VornRoot.h"
#include "KIP/KIPError.h"
#include "KIP/KIPServiceManager.h"
#include "KIP/KIPSocket.h"
#include "Log/Log.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Listener");
    return logger;
}

// Clients find the service at <root>/run/<name>: a unit rendered for another
// root passes a socket none of them reaches.
void warnIfElsewhere(int fd, const std::string& expected) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX) return;
    const std::size_t size = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
    const std::string bound(address.sun_path, strnlen(address.sun_path, size));
    if (bound != expected)
        log().error("The service manager's socket is bound at %{public}@, but clients look for it at %{public}@", bound,
                    expected);
}

}  // namespace

std::shared_ptr<KIPListener> KIPListener::make(std::string serviceName, KIPConfiguration configuration) {
    return std::make_shared<KIPListener>(Token{}, std::move(serviceName), std::move(configuration));
}

KIPListener::KIPListener(Token, std::string serviceName, KIPConfiguration configuration)
    : serviceName_(std::move(serviceName)),
      configuration_(std::move(configuration)),
      loop_(configuration_.runLoop ? *configuration_.runLoop : RunLoop::main()) {
    configuration_.runLoop = &loop_;
}

KIPListener::~KIPListener() {
    watch_.cancel();
    closeSocketLocked();
}

void KIPListener::closeSocketLocked() {
    if (listenFd_ < 0) return;
    if (inherited_) {
        // The service manager owns the path and listens again once we are gone.
        KIPServiceManager::returnInheritedSocket(serviceName_, KIPSocket(listenFd_));
    } else {
        ::close(listenFd_);
        ::unlink(boundPath_.c_str());
    }
    listenFd_ = -1;
    inherited_ = false;
}

void KIPListener::setDelegate(std::weak_ptr<KIPListenerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::optional<Error> KIPListener::resume() {
    std::lock_guard lock(mutex_);
    if (listenFd_ >= 0) return std::nullopt;
    if (!KIPConnection::isValidServiceName(serviceName_))
        return makeKIPError(kKIPErrorConnectionInvalid, "invalid service name " + serviceName_);
    auto folder = VornRoot::ensureRunFolder();
    if (!folder) return folder.error();
    const std::string path = KIPConnection::socketPath(serviceName_);
    auto inherited = KIPServiceManager::takeInheritedSocket(serviceName_);
    if (!inherited) return inherited.error();
    if (*inherited) {
        listenFd_ = (*inherited)->release();
        inherited_ = true;
        warnIfElsewhere(listenFd_, path);
    } else {
        auto socket = KIPSocket::listenStream(path);
        if (!socket) return socket.error();
        listenFd_ = socket->release();
        boundPath_ = path;
    }
    std::weak_ptr<KIPListener> weak = weak_from_this();
    watch_ = loop_.watch(listenFd_, WatchEvents::Readable, [weak](WatchEvents) {
        if (auto self = weak.lock()) self->acceptReady();
    });
    log().info(inherited_ ? "Listening on %{public}@ (socket of the service manager)" : "Listening on %{public}@",
               serviceName_);
    return std::nullopt;
}

void KIPListener::invalidate() {
    std::lock_guard lock(mutex_);
    watch_.cancel();
    closeSocketLocked();
}

bool KIPListener::isListeningOnInheritedSocket() const {
    std::lock_guard lock(mutex_);
    return listenFd_ >= 0 && inherited_;
}

std::size_t KIPListener::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void KIPListener::acceptReady() {
    for (int round = 0; round < 64; ++round) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            if (listenFd_ < 0) return;
            fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        }
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) log().error("accept on %{public}@ failed: %d", serviceName_, errno);
            return;
        }
        auto connection = std::make_shared<KIPConnection>(KIPConnection::Token{}, serviceName_, 0, true, configuration_);
        {
            std::lock_guard lock(mutex_);
            connections_.insert(connection);
        }
        connection->adoptAcceptedSocket(fd, weak_from_this());
    }
}

void KIPListener::decide(const std::shared_ptr<KIPConnection>& connection) {
    auto self = shared_from_this();
    auto ask = [self, connection] {
        std::shared_ptr<KIPListenerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            delegate = self->delegate_.lock();
        }
        bool accepted = delegate && delegate->shouldAcceptNewConnection(*self, connection);
        connection->finishHandshake(accepted);
    };
    if (configuration_.queue) {
        configuration_.queue->async(ask);
    } else {
        loop_.post(ask);
    }
}

void KIPListener::forget(const KIPConnection* connection) {
    std::shared_ptr<KIPConnection> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [connection](const auto& c) { return c.get() == connection; });
    if (it != connections_.end()) {
        dropped = *it;
        connections_.erase(it);
    }
}

std::vector<std::string> KIPListener::listServices() {
    std::vector<std::string> names;
    const std::string folder = VornRoot::runFolder();
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (!KIPConnection::isValidServiceName(name)) continue;
            struct stat info;
            if (::lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vorn
