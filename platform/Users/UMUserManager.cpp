#include "Users/UMUserManager.h"

#include "Foundation/Immortal.h"
#include "Users/UMStakeholderEndpoint.h"

#include <mutex>
#include <unistd.h>

namespace vorn {
namespace {

Error managerError(std::int64_t code, const char* text) {
    return Error(kUserManagerErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, text}});
}

std::vector<UMUser> usersOf(const Dictionary& d) {
    std::vector<UMUser> out;
    if (auto users = d.array("Users"))
        for (const auto& u : *users)
            if (auto dict = u.asDictionary())
                if (auto user = UMUser::fromDictionary(*dict)) out.push_back(*user);
    return out;
}

}  // namespace

std::shared_ptr<UMUserManager> UMUserManager::sharedManager() {
    static std::mutex mutex;
    static std::shared_ptr<UMUserManager> manager;
    std::lock_guard lock(mutex);
    if (!manager) manager = std::make_shared<UMUserManager>(std::make_shared<UMUserManagerState>(UMUserManagerState::defaultPath()));
    return manager;
}

UMUserManager::UMUserManager(std::shared_ptr<UMUserManagerState> state) : state_(std::move(state)) {}

Expected<std::vector<UMUser>> UMUserManager::allUsers() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    return usersOf(*d);
}

Expected<UMUser> UMUserManager::currentUser() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    auto current = d->number("CurrentUser");
    if (!current) return makeUnexpected(managerError(1, "no current user"));
    for (const auto& u : usersOf(*d))
        if (std::int64_t(u.uid) == *current) return u;
    return makeUnexpected(managerError(1, "no current user"));
}

Expected<std::optional<UMUser>> UMUserManager::loginUser() {
    auto users = allUsers();
    if (!users) return makeUnexpected(users.error());
    for (const auto& u : *users)
        if (u.isLoginUser) return std::optional<UMUser>(u);
    return std::optional<UMUser>();
}

Expected<std::optional<UMUser>> UMUserManager::userWithUID(std::uint32_t uid) {
    auto users = allUsers();
    if (!users) return makeUnexpected(users.error());
    for (const auto& u : *users)
        if (u.uid == uid) return std::optional<UMUser>(u);
    return std::optional<UMUser>();
}

Expected<void> UMUserManager::registerStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, bool sync,
                                                  const std::string& machServiceName) {
    if (!stakeholder || machServiceName.empty()) return makeUnexpected(managerError(5, "no stakeholder or service name"));
    if (auto r = UMStakeholderEndpoint::publish(machServiceName, stakeholder, sync); !r) return r;
    auto recorded = state_->update([&](Dictionary& d) {
        Array kept;
        if (auto list = d.array("Stakeholders"))
            for (const auto& s : *list)
                if (!s.asDictionary() || s.asDictionary()->string("service") != machServiceName) kept.push_back(s);
        kept.emplace_back(Dictionary{{"service", machServiceName}, {"uid", std::int64_t(::getuid())},
                                     {"pid", std::int64_t(::getpid())}, {"sync", sync}});
        d.set("Stakeholders", std::move(kept));
    });
    if (!recorded) UMStakeholderEndpoint::withdraw(machServiceName);
    return recorded;
}

Expected<void> UMUserManager::registerUserSyncStakeholder(const std::shared_ptr<UMUserSyncStakeholder>& stakeholder,
                                                          const std::string& machServiceName) {
    return registerStakeholder(stakeholder, true, machServiceName);
}

Expected<void> UMUserManager::registerUserSwitchStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder,
                                                            const std::string& machServiceName) {
    return registerStakeholder(stakeholder, false, machServiceName);
}

Expected<void> UMUserManager::unregisterStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, std::int64_t status,
                                                    const std::string& reason) {
    UMStakeholderEndpoint::withdraw(stakeholder.get());
    const std::int64_t pid = ::getpid();
    return state_->update([&](Dictionary& d) {
        Array kept;
        if (auto list = d.array("Stakeholders"))
            for (const auto& s : *list)
                if (!s.asDictionary() || s.asDictionary()->integer("pid") != pid) kept.push_back(s);
        d.set("Stakeholders", std::move(kept));
        Array log = d.array("Unregistrations") ? *d.array("Unregistrations") : Array{};
        log.emplace_back(Dictionary{{"pid", pid}, {"status", status}, {"reason", reason}});
        d.set("Unregistrations", std::move(log));
    });
}

std::shared_ptr<UMUserSyncTask> UMUserManager::makeUserSyncTask(std::string name, std::string reason, std::string bundleIdentifier) {
    return std::make_shared<UMUserSyncTask>(state_, ::getuid(), std::move(name), std::move(reason), std::move(bundleIdentifier));
}

}  // namespace vorn
