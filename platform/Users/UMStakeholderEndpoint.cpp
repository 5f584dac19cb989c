#include "Users/UMStakeholderEndpoint.h"

#include "Foundation/Immortal.h"
#include "Log/Log.h"
#include "Users/UMUserManager.h"

#include <map>
#include <mutex>

namespace vorn {
namespace {

struct Entry {
    std::weak_ptr<UMUserSwitchStakeholder> stakeholder;
    bool sync = false;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

Registry& registry() {
    static Immortal<Registry> r;
    return r.value;
}

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Stakeholder");
    return logger;
}

Error endpointError(std::int64_t code, const char* text) {
    return Error(kUserManagerErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, text}});
}

}  // namespace

void UMStakeholderEndpoint::publish(const std::string& serviceName, std::weak_ptr<UMUserSwitchStakeholder> stakeholder, bool sync) {
    std::lock_guard lock(registry().mutex);
    registry().entries[serviceName] = Entry{std::move(stakeholder), sync};
}

void UMStakeholderEndpoint::withdraw(const std::string& serviceName) {
    std::lock_guard lock(registry().mutex);
    registry().entries.erase(serviceName);
}

void UMStakeholderEndpoint::withdraw(const UMUserSwitchStakeholder* stakeholder) {
    std::lock_guard lock(registry().mutex);
    for (auto it = registry().entries.begin(); it != registry().entries.end();) {
        auto s = it->second.stakeholder.lock();
        if (!s || s.get() == stakeholder) it = registry().entries.erase(it);
        else ++it;
    }
}

Expected<void> UMStakeholderEndpoint::deliver(const UMUserManagerState& state, const std::string& serviceName, Call call,
                                              const UMPeer& caller) {
    auto d = state.read();
    if (!d) return makeUnexpected(d.error());
    const Dictionary* manager = d->dictionary("Manager");
    if (!manager || manager->integer("pid") != caller.pid || manager->integer("uid") != std::int64_t(caller.uid)) {
        log().error("refusing %{public}s from pid %d (uid %u): not the user manager",
                    call == Call::WillSwitchUser ? "willSwitchUser" : "uploadContent", caller.pid, caller.uid);
        return makeUnexpected(endpointError(2, "caller is not the user manager"));
    }
    Entry entry;
    {
        std::lock_guard lock(registry().mutex);
        auto it = registry().entries.find(serviceName);
        if (it == registry().entries.end()) return makeUnexpected(endpointError(3, "no such stakeholder"));
        entry = it->second;
    }
    auto stakeholder = entry.stakeholder.lock();
    if (!stakeholder) return makeUnexpected(endpointError(3, "no such stakeholder"));
    switch (call) {
    case Call::WillSwitchUser: stakeholder->willSwitchUser(); return {};
    case Call::UploadContent: {
        if (!entry.sync) return makeUnexpected(endpointError(4, "not a user-sync stakeholder"));
        auto sync = std::dynamic_pointer_cast<UMUserSyncStakeholder>(stakeholder);
        if (!sync) return makeUnexpected(endpointError(4, "not a user-sync stakeholder"));
        sync->uploadContent();
        return {};
    }
    }
    return {};
}

}  // namespace vorn
