// Whether the internet (or the local Wi-Fi link) can be reached, and blocks
// that wait for the network to come back.
//
//   auto reachability = DVYReachability::reachabilityForInternetConnection();
//   if (reachability->currentReachabilityStatus() == DVYReachabilityStatusNotReachable)
//       reachability->waitForNetworkAndExecuteBlock([] { retry(); });   // runs on the observer queue
//
// Waiting blocks and their bookkeeping live on the serial queue
// "DVYReachability_observer_queue"; the platform's change callback arrives on
// the main run loop and hops there. currentReachabilityStatus runs on the
// caller's thread. An instance stops observing when it is destroyed.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Network/NetworkReachability.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum DVYReachabilityStatus : std::int64_t {
    DVYReachabilityStatusNotReachable = 0,
    DVYReachabilityStatusReachableViaWiFi = 1,
    DVYReachabilityStatusReachableViaWWAN = 2,
};

class DVYReachability : public std::enable_shared_from_this<DVYReachability> {
public:
    using Source = std::shared_ptr<vorn::network::ReachabilityFlagsSource>;
    // Nothing when no target can be made for the address (host byte order).
    static std::shared_ptr<DVYReachability> reachabilityWithAddress(std::uint32_t address, Source source = nullptr);
    static std::shared_ptr<DVYReachability> reachabilityForInternetConnection(Source source = nullptr);  // 0.0.0.0
    static std::shared_ptr<DVYReachability> reachabilityForLocalWiFi(Source source = nullptr);           // 169.254.0.0

    static DVYReachabilityStatus networkStatusForFlags(std::uint32_t flags);
    static DVYReachabilityStatus localWiFiStatusForFlags(std::uint32_t flags);

    DVYReachabilityStatus currentReachabilityStatus() const;
    void waitForNetworkAndExecuteBlock(std::function<void()> block);
    bool isWaitingForNetwork() const;  // on the observer queue's view
    const std::shared_ptr<vorn::DispatchQueue>& observerQueue() const { return observerQueue_; }

private:
    DVYReachability(std::shared_ptr<vorn::network::NetworkReachability> target, bool localWiFi);
    void reachabilityChanged(std::uint32_t flags);

    bool localWiFiRef_;
    std::shared_ptr<vorn::network::NetworkReachability> reachabilityRef_;
    bool isWaitingForNetwork_ = false;
    std::vector<std::function<void()>> networkObservers_;
    std::shared_ptr<vorn::DispatchQueue> observerQueue_;
};
