#include "Network/NetworkReachability.h"

#include "Foundation/UserDefaults.h"
#include "Log/Log.h"
#include "Network/RouteReachabilitySource.h"
#include "Network/ScriptedReachabilitySource.h"

#include <mutex>

namespace vorn::network {

std::shared_ptr<ReachabilityFlagsSource> NetworkReachability::defaultSource() {
    static std::mutex mutex;
    static std::shared_ptr<ReachabilityFlagsSource> source;
    std::lock_guard lock(mutex);
    if (!source) {
        bool scripted = false;
        if (auto defaults = UserDefaults::makeForSystem("com.quorvin.network"))
            scripted = (*defaults)->stringForKey("ReachabilitySource").value_or("") == "scripted";
        if (scripted) source = std::make_shared<ScriptedReachabilitySource>();
        else source = std::make_shared<RouteReachabilitySource>();
    }
    return source;
}

std::shared_ptr<NetworkReachability> NetworkReachability::withAddress(std::uint32_t address,
                                                                      std::shared_ptr<ReachabilityFlagsSource> source) {
    if (!source) return nullptr;
    return std::shared_ptr<NetworkReachability>(new NetworkReachability(address, std::move(source)));
}

NetworkReachability::~NetworkReachability() { unscheduleFromMainRunLoop(); }

std::optional<std::uint32_t> NetworkReachability::flags() const { return source_->flagsForAddress(address_); }

void NetworkReachability::setCallback(std::function<void(std::uint32_t)> callback) {
    callback_ = callback ? std::make_shared<std::function<void(std::uint32_t)>>(std::move(callback)) : nullptr;
}

void NetworkReachability::scheduleWithMainRunLoop() {
    if (token_) return;
    // The source holds only weak references: a destroyed target is never called.
    std::weak_ptr<NetworkReachability> weak = weak_from_this();
    token_ = source_->addObserver([weak] {
        auto self = weak.lock();
        if (!self || !self->token_) return;
        auto callback = self->callback_;
        if (!callback) return;
        if (auto flags = self->flags()) (*callback)(*flags);
    });
}

void NetworkReachability::unscheduleFromMainRunLoop() {
    if (!token_) return;
    source_->removeObserver(token_);
    token_ = 0;
}

}  // namespace vorn::network
