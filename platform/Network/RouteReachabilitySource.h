// Reachability from the kernel's routing table (rtnetlink): an address is
// reachable while an IPv4 default route exists (for 169.254.0.0, the local
// link, any route through a non-loopback interface that is up does), and
// WWAN when that route leaves through a cellular interface (DEVTYPE=wwan).
// Route and link changes reach the observers on the main run loop.
#pragma once

#include "Foundation/RunLoop.h"
#include "Network/NetworkReachability.h"

#include <map>
#include <mutex>

namespace vorn::network {

class RouteReachabilitySource final : public ReachabilityFlagsSource,
                                      public std::enable_shared_from_this<RouteReachabilitySource> {
public:
    RouteReachabilitySource();
    ~RouteReachabilitySource() override;

    std::optional<std::uint32_t> flagsForAddress(std::uint32_t address) override;
    std::uint64_t addObserver(std::function<void()> changed) override;
    void removeObserver(std::uint64_t token) override;

private:
    void startWatching();
    void drain();
    std::mutex mutex_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 1;
    int socket_ = -1;
    WatchHandle watch_;
};

}  // namespace vorn::network
