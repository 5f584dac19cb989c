#include "DVYReachability.h"

#include "DVYLog.h"

using vorn::network::NetworkReachability;
namespace flag = vorn::network;

std::shared_ptr<DVYReachability> DVYReachability::reachabilityWithAddress(std::uint32_t address, Source source) {
    auto target = NetworkReachability::withAddress(address, source ? source : NetworkReachability::defaultSource());
    if (!target) return nullptr;
    return std::shared_ptr<DVYReachability>(new DVYReachability(std::move(target), false));
}

std::shared_ptr<DVYReachability> DVYReachability::reachabilityForInternetConnection(Source source) {
    return reachabilityWithAddress(0, std::move(source));
}

std::shared_ptr<DVYReachability> DVYReachability::reachabilityForLocalWiFi(Source source) {
    auto target = NetworkReachability::withAddress(0xA9FE0000, source ? source : NetworkReachability::defaultSource());
    if (!target) return nullptr;
    return std::shared_ptr<DVYReachability>(new DVYReachability(std::move(target), true));
}

DVYReachability::DVYReachability(std::shared_ptr<NetworkReachability> target, bool localWiFi)
    : localWiFiRef_(localWiFi), reachabilityRef_(std::move(target)),
      observerQueue_(vorn::DispatchQueue::makeSerial("DVYReachability_observer_queue")) {}

DVYReachabilityStatus DVYReachability::networkStatusForFlags(std::uint32_t flags) {
    if (!(flags & flag::ReachabilityFlagReachable)) return DVYReachabilityStatusNotReachable;
    if (flags & flag::ReachabilityFlagIsWWAN) return DVYReachabilityStatusReachableViaWWAN;
    if (!(flags & flag::ReachabilityFlagConnectionRequired)) return DVYReachabilityStatusReachableViaWiFi;
    if ((flags & (flag::ReachabilityFlagConnectionOnTraffic | flag::ReachabilityFlagConnectionOnDemand)) &&
        !(flags & flag::ReachabilityFlagInterventionRequired))
        return DVYReachabilityStatusReachableViaWiFi;
    return DVYReachabilityStatusNotReachable;
}

DVYReachabilityStatus DVYReachability::localWiFiStatusForFlags(std::uint32_t flags) {
    return (flags & flag::ReachabilityFlagReachable) ? DVYReachabilityStatusReachableViaWiFi : DVYReachabilityStatusNotReachable;
}

DVYReachabilityStatus DVYReachability::currentReachabilityStatus() const {
    auto flags = reachabilityRef_->flags();
    if (!flags) return DVYReachabilityStatusNotReachable;
    const auto& log = DVYLog(DVYLogCategory::WiFi);
    log.notice(localWiFiRef_ ? "Checking local WiFi status" : "Checking network status");
    const auto status = localWiFiRef_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
    static const char* const texts[] = {"Network is not reachable", "Network is reachable via WiFi", "Network is reachable via WWAN"};
    log.notice("%s", texts[status]);
    return status;
}

bool DVYReachability::isWaitingForNetwork() const {
    bool waiting = false;
    observerQueue_->sync([&] { waiting = isWaitingForNetwork_; });
    return waiting;
}

void DVYReachability::waitForNetworkAndExecuteBlock(std::function<void()> block) {
    observerQueue_->async([weak = weak_from_this(), block = std::move(block)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        if (self->currentReachabilityStatus() != DVYReachabilityStatusNotReachable) return block();
        self->networkObservers_.push_back(std::move(block));
        if (self->isWaitingForNetwork_) return;
        DVYLog(DVYLogCategory::WiFi).notice("Start observing network reachability");
        // The target holds only a weak reference to this instance and is unscheduled when it dies.
        std::weak_ptr<DVYReachability> weakSelf = self;
        self->reachabilityRef_->setCallback([weakSelf](std::uint32_t flags) {
            if (auto me = weakSelf.lock()) me->reachabilityChanged(flags);
        });
        self->isWaitingForNetwork_ = true;
        vorn::DispatchQueue::main().async([target = self->reachabilityRef_] { target->scheduleWithMainRunLoop(); });
    });
}

void DVYReachability::reachabilityChanged(std::uint32_t flags) {
    observerQueue_->async([weak = weak_from_this(), flags] {
        auto self = weak.lock();
        if (!self || !self->isWaitingForNetwork_) return;
        if (networkStatusForFlags(flags) == DVYReachabilityStatusNotReachable) return;
        const auto& log = DVYLog(DVYLogCategory::WiFi);
        log.notice("Network became available.");
        vorn::DispatchQueue::main().async([target = self->reachabilityRef_] { target->unscheduleFromMainRunLoop(); });
        self->isWaitingForNetwork_ = false;
        log.notice("Will notifiy all network observers");
        auto observers = std::move(self->networkObservers_);
        self->networkObservers_.clear();
        for (auto& observer : observers) observer();
    });
}
