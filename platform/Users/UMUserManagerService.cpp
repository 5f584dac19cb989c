#include "Users/UMUserManagerService.h"

#include "Log/Log.h"
#include "Users/UMUserManager.h"

#include <unistd.h>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Manager");
    return logger;
}

Array arrayOf(const Dictionary& d, const char* key) { return d.array(key) ? *d.array(key) : Array{}; }

}  // namespace

UMUserManagerService::UMUserManagerService(std::shared_ptr<UMUserManagerState> state) : state_(std::move(state)) {}

UMPeer UMUserManagerService::selfPeer() const {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return UMPeer{::getpid(), ::getuid(), n > 0 ? std::string(path, std::size_t(n)) : std::string()};
}

Expected<void> UMUserManagerService::publish() {
    UMPeer me = selfPeer();
    return state_->update([&](Dictionary& d) {
        d.set("Manager", Dictionary{{"pid", std::int64_t(me.pid)}, {"uid", std::int64_t(me.uid)}, {"executable", me.executable}});
    });
}

Expected<void> UMUserManagerService::addUser(const UMUser& user) {
    if (!UMUser::fromDictionary(user.toDictionary()))
        return makeUnexpected(Error(kUserManagerErrorDomain, 5, Dictionary{{kLocalizedDescriptionKey, "invalid user"}}));
    return state_->update([&](Dictionary& d) {
        Array kept;
        for (const auto& u : arrayOf(d, "Users"))
            if (!u.asDictionary() || u.asDictionary()->integer("uid") != std::int64_t(user.uid)) kept.push_back(u);
        kept.emplace_back(user.toDictionary());
        d.set("Users", std::move(kept));
    });
}

Expected<void> UMUserManagerService::setCurrentUser(std::uint32_t uid) {
    return state_->update([&](Dictionary& d) { d.set("CurrentUser", std::int64_t(uid)); });
}

Expected<void> UMUserManagerService::callStakeholders(std::optional<std::uint32_t> uid, UMStakeholderEndpoint::Call call) {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    std::optional<std::int64_t> target = uid ? std::optional<std::int64_t>(*uid) : d->number("CurrentUser");
    for (const auto& s : arrayOf(*d, "Stakeholders")) {
        const Dictionary* entry = s.asDictionary();
        if (!entry || (target && entry->integer("uid") != *target)) continue;
        if (call == UMStakeholderEndpoint::Call::UploadContent && !entry->boolValue("sync")) continue;
        auto service = entry->string("service").value_or("");
        if (auto r = UMStakeholderEndpoint::deliver(*state_, service, call, selfPeer()); !r)
            log().error("call to %{public}@ failed: %@", service, r.error());
    }
    return {};
}

Expected<void> UMUserManagerService::willSwitchUser() {
    return callStakeholders(std::nullopt, UMStakeholderEndpoint::Call::WillSwitchUser);
}

Expected<void> UMUserManagerService::uploadContent(std::uint32_t uid) {
    return callStakeholders(uid, UMStakeholderEndpoint::Call::UploadContent);
}

Expected<Array> UMUserManagerService::stakeholders() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    return arrayOf(*d, "Stakeholders");
}

Expected<Array> UMUserManagerService::openTasks() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    return arrayOf(*d, "Tasks");
}

Expected<Array> UMUserManagerService::unregistrations() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    return arrayOf(*d, "Unregistrations");
}

}  // namespace vorn
