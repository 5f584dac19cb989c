// Whether an IPv4 address can be reached, as flags, and a callback on the
// main run loop when they may have changed.
//
//   auto target = NetworkReachability::withAddress(0);         // the internet (0.0.0.0)
//   auto flags = target->flags();                              // none: could not be read
//   target->setCallback([](std::uint32_t flags) { ... });
//   target->scheduleWithMainRunLoop();                         // until unscheduled or destroyed
//
// The flags come from a source: the routing table (rtnetlink: a default
// route is reachable, one over a cellular link also WWAN) or, where the
// setting "ReachabilitySource" of the system domain "com.quorvin.network" is
// "scripted", the scripted flags of ScriptedReachabilitySource (tests, demo).
// A target unschedules itself when destroyed. Main thread for the callback
// and scheduling; flags() from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorn::network {

enum ReachabilityFlags : std::uint32_t {
    ReachabilityFlagReachable = 0x2,
    ReachabilityFlagConnectionRequired = 0x4,
    ReachabilityFlagConnectionOnTraffic = 0x8,
    ReachabilityFlagInterventionRequired = 0x10,
    ReachabilityFlagConnectionOnDemand = 0x20,
    ReachabilityFlagIsWWAN = 0x40000,
};

// Where flags come from; observers run on the main run loop.
class ReachabilityFlagsSource {
public:
    virtual ~ReachabilityFlagsSource() = default;
    virtual std::optional<std::uint32_t> flagsForAddress(std::uint32_t address) = 0;  // host byte order
    virtual std::uint64_t addObserver(std::function<void()> changed) = 0;
    virtual void removeObserver(std::uint64_t token) = 0;
};

class NetworkReachability : public std::enable_shared_from_this<NetworkReachability> {
public:
    // The source the setting names (made once per process).
    static std::shared_ptr<ReachabilityFlagsSource> defaultSource();
    static std::shared_ptr<NetworkReachability> withAddress(std::uint32_t address,
                                                            std::shared_ptr<ReachabilityFlagsSource> source = defaultSource());
    ~NetworkReachability();

    std::uint32_t address() const { return address_; }
    std::optional<std::uint32_t> flags() const;
    void setCallback(std::function<void(std::uint32_t flags)> callback);
    void scheduleWithMainRunLoop();
    void unscheduleFromMainRunLoop();
    bool isScheduled() const { return token_ != 0; }

private:
    NetworkReachability(std::uint32_t address, std::shared_ptr<ReachabilityFlagsSource> source)
        : address_(address), source_(std::move(source)) {}
    std::uint32_t address_;
    std::shared_ptr<ReachabilityFlagsSource> source_;
    std::shared_ptr<std::function<void(std::uint32_t)>> callback_;
    std::uint64_t token_ = 0;
};

}  // namespace vorn::network
