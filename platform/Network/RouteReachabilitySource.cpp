#include "Network/RouteReachabilitySource.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Log/Log.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vorn::network {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.network", "Reachability");
    return logger;
}

constexpr std::uint32_t kLinkLocal = 0xA9FE0000;  // 169.254.0.0

bool isCellular(int interfaceIndex) {
    char name[IF_NAMESIZE] = {};
    if (!::if_indextoname(unsigned(interfaceIndex), name)) return false;
    auto uevent = readFile(std::string("/sys/class/net/") + name + "/uevent", 64 * 1024);
    if (!uevent) return false;
    const std::string text(uevent->begin(), uevent->end());
    return text.find("DEVTYPE=wwan") != std::string::npos;
}

bool isUsableInterface(int interfaceIndex) {
    char name[IF_NAMESIZE] = {};
    if (!::if_indextoname(unsigned(interfaceIndex), name)) return false;
    return std::strcmp(name, "lo") != 0;
}

struct Route {
    bool isDefault;
    int interfaceIndex;
};

// One dump of the IPv4 main routing table.
std::optional<std::vector<Route>> readRoutes() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        rtmsg message;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.rtm_family = AF_INET;
    if (::send(fd, &request, request.header.nlmsg_len, 0) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Route> routes;
    std::vector<char> buffer(64 * 1024);
    // Bounded: a routing table is read in a few messages.
    for (int reads = 0; reads < 1024; ++reads) {
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, unsigned(n)); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                ::close(fd);
                return routes;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                ::close(fd);
                return std::nullopt;
            }
            if (h->nlmsg_type != RTM_NEWROUTE) continue;
            auto* route = static_cast<rtmsg*>(NLMSG_DATA(h));
            if (route->rtm_table != RT_TABLE_MAIN || route->rtm_type != RTN_UNICAST) continue;
            Route r{route->rtm_dst_len == 0, 0};
            int length = int(RTM_PAYLOAD(h));
            for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length))
                if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int)) std::memcpy(&r.interfaceIndex, RTA_DATA(a), sizeof(int));
            routes.push_back(r);
        }
    }
    ::close(fd);
    return std::nullopt;
}

}  // namespace

RouteReachabilitySource::RouteReachabilitySource() = default;

RouteReachabilitySource::~RouteReachabilitySource() {
    watch_.cancel();
    if (socket_ >= 0) ::close(socket_);
}

std::optional<std::uint32_t> RouteReachabilitySource::flagsForAddress(std::uint32_t address) {
    auto routes = readRoutes();
    if (!routes) return std::nullopt;
    const bool localLink = (address & 0xFFFF0000) == kLinkLocal;
    for (const auto& route : *routes) {
        if (!isUsableInterface(route.interfaceIndex)) continue;
        if (!route.isDefault && !localLink) continue;
        std::uint32_t flags = ReachabilityFlagReachable;
        if (isCellular(route.interfaceIndex)) flags |= ReachabilityFlagIsWWAN;
        return flags;
    }
    return 0u;
}

std::uint64_t RouteReachabilitySource::addObserver(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    observers_.emplace(next_, std::move(changed));
    if (socket_ < 0) startWatching();
    return next_++;
}

void RouteReachabilitySource::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void RouteReachabilitySource::startWatching() {
    socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socket_ < 0) {
        log().error("Cannot watch the routing table: %s", std::strerror(errno));
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_LINK;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        log().error("Cannot watch the routing table: %s", std::strerror(errno));
        ::close(socket_);
        socket_ = -1;
        return;
    }
    // The watch is made on the main run loop, where observers are called.
    DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        if (self->socket_ >= 0)
            self->watch_ = RunLoop::main().watch(self->socket_, WatchEvents::Readable, [weak](WatchEvents) {
                if (auto source = weak.lock()) source->drain();
            });
    });
}

void RouteReachabilitySource::drain() {
    char buffer[8192];
    while (::recv(socket_, buffer, sizeof buffer, 0) > 0) {
    }
    std::map<std::uint64_t, std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
    }
    for (auto& [token, observer] : observers) observer();
}

}  // namespace vorn::network
