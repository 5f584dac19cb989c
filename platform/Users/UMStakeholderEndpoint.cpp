#include "Users/UMStakeholderEndpoint.h"

#include "Foundation/Immortal.h"
#include "KIP/KIPListener.h"
#include "Log/Log.h"
#include "Users/UMUserManager.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Stakeholder");
    return logger;
}

// The manager holds the entitlement. A root peer whose executable an
// unprivileged stakeholder may not read (so no registry entry can match) is
// the system's own manager: root is trusted by every process anyway.
bool isManager(const KIPConnection& connection) {
    if (connection.boolValueForEntitlement(kUserManagerEntitlement)) return true;
    return connection.userIdentifier() == 0 && connection.executablePath().empty() && ::getuid() != 0;
}

class Gate : public KIPListenerDelegate {
public:
    bool shouldAcceptNewConnection(KIPListener& listener, const std::shared_ptr<KIPConnection>& connection) override {
        if (!isManager(*connection)) {
            log().error("refusing pid %d (uid %u) on %{public}@: not the user manager", int(connection->processIdentifier()),
                        unsigned(connection->userIdentifier()), listener.serviceName());
            return false;
        }
        connection->setExportedObject(exported);
        connection->resume();
        return true;
    }
    std::shared_ptr<KIPExportedObject> exported;
};

struct Entry {
    std::weak_ptr<UMUserSwitchStakeholder> stakeholder;
    std::shared_ptr<KIPListener> listener;
    std::shared_ptr<Gate> gate;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    // Withdrawn listeners stop accepting but stay alive, so a call under way
    // (a stakeholder that unregisters inside willSwitchUser) still gets its answer.
    std::vector<std::shared_ptr<KIPListener>> retired;
};

Registry& registry() {
    static Immortal<Registry> r;
    return r.value;
}

Error notServed(const char* text) { return Error(kUserManagerErrorDomain, 4, Dictionary{{kLocalizedDescriptionKey, text}}); }

}  // namespace

Expected<void> UMStakeholderEndpoint::publish(const std::string& serviceName, std::weak_ptr<UMUserSwitchStakeholder> stakeholder, bool sync) {
    withdraw(serviceName);
    auto exported = KIPExportedObject::make();
    exported->handle(kWillSwitchUserOperation, [stakeholder](const Dictionary&, KIPReply reply) {
        auto s = stakeholder.lock();
        if (!s) return reply(makeUnexpected(notServed("stakeholder is gone")));
        s->willSwitchUser();
        reply(Dictionary{});
    });
    if (sync) {
        exported->handle(kUploadContentOperation, [stakeholder](const Dictionary&, KIPReply reply) {
            auto s = std::dynamic_pointer_cast<UMUserSyncStakeholder>(stakeholder.lock());
            if (!s) return reply(makeUnexpected(notServed("not a user-sync stakeholder")));
            s->uploadContent();
            reply(Dictionary{});
        });
    }
    auto gate = std::make_shared<Gate>();
    gate->exported = exported;
    auto listener = KIPListener::make(serviceName);
    listener->setDelegate(gate);
    if (auto error = listener->resume()) return makeUnexpected(*error);
    std::lock_guard lock(registry().mutex);
    registry().entries[serviceName] = Entry{std::move(stakeholder), listener, gate};
    return {};
}

void UMStakeholderEndpoint::withdraw(const std::string& serviceName) {
    std::shared_ptr<KIPListener> listener;
    {
        std::lock_guard lock(registry().mutex);
        auto it = registry().entries.find(serviceName);
        if (it == registry().entries.end()) return;
        listener = it->second.listener;
        registry().entries.erase(it);
    }
    if (!listener) return;
    listener->invalidate();
    std::lock_guard lock(registry().mutex);
    registry().retired.push_back(listener);
}

void UMStakeholderEndpoint::withdraw(const UMUserSwitchStakeholder* stakeholder) {
    std::vector<std::shared_ptr<KIPListener>> listeners;
    {
        std::lock_guard lock(registry().mutex);
        for (auto it = registry().entries.begin(); it != registry().entries.end();) {
            auto s = it->second.stakeholder.lock();
            if (!s || s.get() == stakeholder) {
                listeners.push_back(it->second.listener);
                it = registry().entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& l : listeners) l->invalidate();
    std::lock_guard lock(registry().mutex);
    registry().retired.insert(registry().retired.end(), listeners.begin(), listeners.end());
}

}  // namespace vorn
