#include "Network/ScriptedReachabilitySource.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

namespace vorn::network {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.network", "Reachability");
    return logger;
}
}  // namespace

ScriptedReachabilitySource::ScriptedReachabilitySource() {
    auto token = SystemNotificationCenter::shared().registerObserver(kReachabilityDidChangeNotification, nullptr,
                                                                     [this](const SystemNotification&) { notify(); });
    if (token) registration_ = std::uint64_t(std::uint32_t(*token));
    else log().error("Cannot observe the scripted reachability: %@", token.error());
}

ScriptedReachabilitySource::~ScriptedReachabilitySource() {
    if (registration_) SystemNotificationCenter::shared().cancel(SystemNotificationCenter::Token(std::int32_t(std::uint32_t(*registration_))));
}

std::string ScriptedReachabilitySource::statePath() { return VornRoot::systemFolder() + "/Library/Network/Reachability.plist"; }

Expected<void> ScriptedReachabilitySource::setFlags(std::uint32_t flags) {
    if (auto made = createDirectory(VornRoot::systemFolder() + "/Library/Network", 0755); !made) return made;
    if (auto written = writePropertyListFile(statePath(), Value(Dictionary{{"Flags", std::int64_t(flags)}})); !written) return written;
    if (auto error = SystemNotificationCenter::shared().post(kReachabilityDidChangeNotification)) return makeUnexpected(*error);
    return {};
}

std::optional<std::uint32_t> ScriptedReachabilitySource::flagsForAddress(std::uint32_t) {
    auto state = readPropertyListFile(statePath());
    if (!state || !state->asDictionary()) return 0u;
    const auto flags = state->asDictionary()->number("Flags");
    if (!flags || *flags < 0 || *flags > 0xFFFFFFFF) return 0u;
    return std::uint32_t(*flags);
}

std::uint64_t ScriptedReachabilitySource::addObserver(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    observers_.emplace(next_, std::move(changed));
    return next_++;
}

void ScriptedReachabilitySource::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void ScriptedReachabilitySource::notify() {
    std::map<std::uint64_t, std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
    }
    for (auto& [token, observer] : observers) observer();
}

}  // namespace vorn::network
