#include "DeviceServices/DSStatusBarServer.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Log/Log.h"

#include <algorithm>
#include <mutex>

namespace vorn {

namespace {

std::vector<std::int64_t> numbers(const Dictionary& state, const char* key) {
    std::vector<std::int64_t> out;
    if (const auto* list = state.array(key))
        for (const auto& item : *list)
            if (auto n = item.asInteger()) out.push_back(*n);
    return out;
}

// The state file is locked per write; the read-change-write of a list needs its own lock.
std::mutex& listMutex() {
    static std::mutex mutex;
    return mutex;
}

Expected<void> change(const char* key, std::int64_t number, bool add) {
    static const Logger log("com.quorvin.deviceservices", "StatusBar");
    std::lock_guard lock(listMutex());
    auto list = numbers(DSDeviceState::read(), key);
    auto it = std::find(list.begin(), list.end(), number);
    if (add == (it != list.end())) {
        log.error("%{public}s %{public}d: it is %{public}s", add ? "Adding" : "Removing", number, add ? "already there" : "not there");
        return {};
    }
    if (add) list.push_back(number);
    else list.erase(it);
    Array values(list.begin(), list.end());
    return DSDeviceState::update({{key, Value(std::move(values))}});
}

}  // namespace

Expected<void> DSStatusBarServer::addStatusBarItem(std::int64_t item) { return change(kDSStatusBarItemsKey, item, true); }
Expected<void> DSStatusBarServer::removeStatusBarItem(std::int64_t item) { return change(kDSStatusBarItemsKey, item, false); }
Expected<void> DSStatusBarServer::addStyleOverride(std::int64_t o) { return change(kDSStyleOverridesKey, o, true); }
Expected<void> DSStatusBarServer::removeStyleOverride(std::int64_t o) { return change(kDSStyleOverridesKey, o, false); }
std::vector<std::int64_t> DSStatusBarServer::statusBarItems() { return numbers(DSDeviceState::read(), kDSStatusBarItemsKey); }
std::vector<std::int64_t> DSStatusBarServer::styleOverrides() { return numbers(DSDeviceState::read(), kDSStyleOverridesKey); }

}  // namespace vorn
