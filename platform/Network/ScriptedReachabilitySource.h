// Reachability flags set by hand, for tests and the demo: "Flags" (an
// integer) of <root>/system/Library/Network/Reachability.plist, the same for
// every address; no file or no value reads as 0 (not reachable). setFlags
// writes the file and posts "com.quorvin.network.reachabilitydidchange"
// system-wide; observers hear it on the main run loop.
//
//   ScriptedReachabilitySource::setFlags(0x2);   // reachable through Wi-Fi
#pragma once

#include "Foundation/Error.h"
#include "Network/NetworkReachability.h"

#include <map>
#include <mutex>
#include <string>

namespace vorn::network {

inline constexpr const char* kReachabilityDidChangeNotification = "com.quorvin.network.reachabilitydidchange";

class ScriptedReachabilitySource final : public ReachabilityFlagsSource {
public:
    ScriptedReachabilitySource();
    ~ScriptedReachabilitySource() override;

    static std::string statePath();
    static Expected<void> setFlags(std::uint32_t flags);

    std::optional<std::uint32_t> flagsForAddress(std::uint32_t address) override;
    std::uint64_t addObserver(std::function<void()> changed) override;
    void removeObserver(std::uint64_t token) override;

private:
    void notify();
    std::mutex mutex_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 1;
    std::optional<std::uint64_t> registration_;
};

}  // namespace vorn::network
