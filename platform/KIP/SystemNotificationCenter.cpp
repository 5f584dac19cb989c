#include "KIP/SystemNotificationCenter.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/Immortal.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPSocket.h"
#include "Log/Log.h"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Notify");
    return logger;
}

std::atomic<std::int32_t> gNextToken{1};

std::string encodeName(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && i > 0);
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

Error nameError(std::string_view name) {
    return Error(kSystemNotificationErrorDomain, kSystemNotificationInvalidName,
                 Dictionary{{kLocalizedDescriptionKey, "invalid notification name \"" + std::string(name) + "\""}});
}

Error failure(const Error& underlying) {
    return Error(kSystemNotificationErrorDomain, kSystemNotificationFailed,
                 Dictionary{{kUnderlyingErrorKey, underlying.toDictionary()}});
}

}  // namespace

struct SystemNotificationCenter::State : std::enable_shared_from_this<State> {
    struct Registration {
        std::string name;
        std::shared_ptr<DispatchQueue> queue;
        Handler handler;
    };
    struct Socket {
        KIPSocket socket;
        std::string path;
        WatchHandle watch;
        std::set<Token> tokens;
    };

    mutable std::mutex mutex;
    std::map<Token, Registration> registrations;
    std::map<std::string, std::shared_ptr<Socket>> sockets;  // by name

    bool isRegistered(Token token) {
        std::lock_guard lock(mutex);
        return registrations.count(token) != 0;
    }

    void receive(const std::string& name, int fd) {
        for (int round = 0; round < 256; ++round) {
            char payload[512];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec io{payload, sizeof payload};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (std::string_view(payload, std::size_t(n)) != name || (message.msg_flags & MSG_TRUNC)) continue;
            SystemNotification notification;
            notification.name = name;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                    ucred cred;
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    notification.senderProcessIdentifier = cred.pid;
                    notification.senderUserIdentifier = cred.uid;
                }
            }
            std::vector<std::pair<Token, Registration>> targets;
            {
                std::lock_guard lock(mutex);
                auto it = sockets.find(name);
                if (it == sockets.end()) return;
                for (Token token : it->second->tokens) {
                    auto r = registrations.find(token);
                    if (r != registrations.end()) targets.emplace_back(token, r->second);
                }
            }
            std::weak_ptr<State> weak = weak_from_this();
            for (auto& [token, registration] : targets) {
                SystemNotification copy = notification;
                copy.token = token;
                Task task = [weak, copy, handler = registration.handler] {
                    auto self = weak.lock();
                    if (self && self->isRegistered(copy.token)) handler(copy);
                };
                if (registration.queue) {
                    registration.queue->async(std::move(task));
                } else {
                    DispatchQueue::main().async(std::move(task));
                }
            }
        }
    }
};

SystemNotificationCenter& SystemNotificationCenter::shared() {
    static Immortal<SystemNotificationCenter> center;
    return center.value;
}

SystemNotificationCenter::SystemNotificationCenter(std::string folder, RunLoop* runLoop)
    : folderOverride_(std::move(folder)), runLoop_(runLoop), state_(std::make_shared<State>()) {}

SystemNotificationCenter::~SystemNotificationCenter() {
    std::lock_guard lock(state_->mutex);
    for (auto& [name, socket] : state_->sockets) {
        socket->watch.cancel();
        ::unlink(socket->path.c_str());
    }
    state_->sockets.clear();
    state_->registrations.clear();
}

std::string SystemNotificationCenter::folder() const {
    return folderOverride_.empty() ? VornRoot::runFolder() + "/notify" : folderOverride_;
}

bool SystemNotificationCenter::isValidName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name.find('\0') == std::string_view::npos;
}

std::optional<Error> SystemNotificationCenter::post(std::string_view name) {
    if (!isValidName(name)) return nameError(name);
    const std::string dirPath = folder() + "/names/" + encodeName(name);
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return std::nullopt;  // nobody ever registered
    std::vector<std::string> entries;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') entries.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    auto sender = KIPSocket::makeDatagram();
    if (!sender) return failure(sender.error());
    for (const auto& entry : entries) {
        const std::string path = dirPath + "/" + entry;
        int err = sender->sendDatagramTo(path, name.data(), name.size());
        if (err == ECONNREFUSED) {
            ::unlink(path.c_str());  // its process is gone
        } else if (err == EAGAIN || err == EWOULDBLOCK) {
            log().debug("Observer %{public}@ of %{public}@ is behind; post dropped for it", entry, std::string(name));
        } else if (err != 0 && err != ENOENT) {
            log().error("Posting %{public}@ to %{public}@ failed: %d", std::string(name), entry, err);
        }
    }
    return std::nullopt;
}

Expected<SystemNotificationCenter::Token> SystemNotificationCenter::registerObserver(std::string_view name,
                                                                                      std::shared_ptr<DispatchQueue> queue,
                                                                                      Handler handler) {
    if (!isValidName(name)) return makeUnexpected(nameError(name));
    if (!handler) return makeUnexpected(Error(kSystemNotificationErrorDomain, kSystemNotificationFailed));
    const std::string key(name);
    Token token = gNextToken.fetch_add(1);
    std::lock_guard lock(state_->mutex);
    auto it = state_->sockets.find(key);
    if (it == state_->sockets.end()) {
        const std::string base = folder();
        if (folderOverride_.empty()) {
            if (auto run = VornRoot::ensureRunFolder(); !run) return makeUnexpected(failure(run.error()));
        }
        const std::string dirPath = base + "/names/" + encodeName(name);
        if (auto made = createDirectory(dirPath, 0700); !made) return makeUnexpected(failure(made.error()));
        thread_local std::mt19937_64 random{std::random_device{}()};
        char leaf[64];
        std::snprintf(leaf, sizeof leaf, "%d.%d.%08llx", int(::getpid()), int(token),
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
        auto socket = std::make_shared<State::Socket>();
        socket->path = dirPath + "/" + leaf;
        auto bound = KIPSocket::bindDatagram(socket->path);
        if (!bound) return makeUnexpected(failure(bound.error()));
        socket->socket = std::move(*bound);
        RunLoop& loop = runLoop_ ? *runLoop_ : RunLoop::main();
        std::weak_ptr<State> weak = state_;
        int fd = socket->socket.fd();
        socket->watch = loop.watch(fd, WatchEvents::Readable, [weak, key, fd](WatchEvents) {
            if (auto self = weak.lock()) self->receive(key, fd);
        });
        it = state_->sockets.emplace(key, std::move(socket)).first;
    }
    it->second->tokens.insert(token);
    state_->registrations[token] = State::Registration{key, std::move(queue), std::move(handler)};
    return token;
}

std::optional<Error> SystemNotificationCenter::cancel(Token token) {
    std::shared_ptr<State::Socket> closing;  // closed outside the lock
    std::lock_guard lock(state_->mutex);
    auto r = state_->registrations.find(token);
    if (r == state_->registrations.end())
        return Error(kSystemNotificationErrorDomain, kSystemNotificationInvalidToken);
    auto s = state_->sockets.find(r->second.name);
    if (s != state_->sockets.end()) {
        s->second->tokens.erase(token);
        if (s->second->tokens.empty()) {
            s->second->watch.cancel();
            ::unlink(s->second->path.c_str());
            closing = s->second;
            state_->sockets.erase(s);
        }
    }
    state_->registrations.erase(r);
    return std::nullopt;
}

bool SystemNotificationCenter::isValidToken(Token token) const {
    std::lock_guard lock(state_->mutex);
    return state_->registrations.count(token) != 0;
}

std::optional<Error> SystemNotificationCenter::setState(std::string_view name, std::uint64_t value) {
    if (!isValidName(name)) return nameError(name);
    if (folderOverride_.empty()) {
        if (auto run = VornRoot::ensureRunFolder(); !run) return failure(run.error());
    }
    const std::string dirPath = folder() + "/state";
    if (auto made = createDirectory(dirPath, 0700); !made) return failure(made.error());
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = std::uint8_t(value >> (56 - 8 * i));
    if (auto written = writeFileAtomically(dirPath + "/" + encodeName(name), bytes, 0600); !written)
        return failure(written.error());
    return std::nullopt;
}

Expected<std::uint64_t> SystemNotificationCenter::state(std::string_view name) const {
    if (!isValidName(name)) return makeUnexpected(nameError(name));
    const std::string path = folder() + "/state/" + encodeName(name);
    if (!fileExists(path)) return std::uint64_t(0);
    auto bytes = readFile(path, 64);
    if (!bytes) return makeUnexpected(failure(bytes.error()));
    if (bytes->size() != 8) {
        return makeUnexpected(failure(Error(kPOSIXErrorDomain, EINVAL, Dictionary{{kFilePathErrorKey, path}})));
    }
    std::uint64_t value = 0;
    for (std::uint8_t b : *bytes) value = (value << 8) | b;
    return value;
}

Expected<std::uint64_t> SystemNotificationCenter::stateForToken(Token token) const {
    std::string name;
    {
        std::lock_guard lock(state_->mutex);
        auto r = state_->registrations.find(token);
        if (r == state_->registrations.end())
            return makeUnexpected(Error(kSystemNotificationErrorDomain, kSystemNotificationInvalidToken));
        name = r->second.name;
    }
    return state(name);
}

}  // namespace vorn
