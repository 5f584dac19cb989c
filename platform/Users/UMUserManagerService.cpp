#include "Users/UMUserManagerService.h"

#include "KIP/KIPConnection.h"
#include "Log/Log.h"
#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUserManager.h"

#include <mutex>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Manager");
    return logger;
}

Array arrayOf(const Dictionary& d, const char* key) { return d.array(key) ? *d.array(key) : Array{}; }

}  // namespace

UMUserManagerService::UMUserManagerService(std::shared_ptr<UMUserManagerState> state) : state_(std::move(state)) {}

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

void UMUserManagerService::callStakeholders(std::optional<std::uint32_t> uid, const char* operation, bool syncOnly,
                                            Completion completion) {
    auto d = state_->read();
    if (!d) {
        if (completion) completion(d.error());
        return;
    }
    std::optional<std::int64_t> target = uid ? std::optional<std::int64_t>(*uid) : d->number("CurrentUser");
    std::vector<std::string> services;
    for (const auto& s : arrayOf(*d, "Stakeholders")) {
        const Dictionary* entry = s.asDictionary();
        if (!entry || (target && entry->integer("uid") != *target)) continue;
        if (syncOnly && !entry->boolValue("sync")) continue;
        if (auto name = entry->string("service"); name && KIPConnection::isValidServiceName(*name)) services.push_back(*name);
    }
    if (services.empty()) {
        if (completion) DispatchQueue::main().async([completion] { completion(std::nullopt); });
        return;
    }
    struct Pending {
        std::mutex mutex;
        std::size_t left;
        std::optional<Error> first;
        Completion completion;
    };
    auto pending = std::make_shared<Pending>();
    pending->left = services.size();
    pending->completion = std::move(completion);
    for (const auto& service : services) {
        auto connection = KIPConnection::make(service);
        connection->resume();
        std::string op = operation;
        connection->call(op, {}, [pending, connection, service, op](Expected<Dictionary> reply) {
            if (!reply) log().error("%{public}@ to %{public}@ failed: %@", op, service, reply.error());
            connection->invalidate();
            std::optional<Error> first;
            Completion done;
            {
                std::lock_guard lock(pending->mutex);
                if (!reply && !pending->first) pending->first = reply.error();
                if (--pending->left > 0) return;
                first = pending->first;
                done = pending->completion;
            }
            if (done) done(first);
        });
    }
}

void UMUserManagerService::willSwitchUser(Completion completion) {
    callStakeholders(std::nullopt, kWillSwitchUserOperation, false, std::move(completion));
}

void UMUserManagerService::uploadContent(std::uint32_t uid, Completion completion) {
    callStakeholders(uid, kUploadContentOperation, true, std::move(completion));
}

void UMUserManagerService::switchToUser(std::uint32_t uid, Completion completion) {
    auto d = state_->read();
    if (!d) {
        if (completion) completion(d.error());
        return;
    }
    std::optional<std::int64_t> previous = d->number("CurrentUser");
    auto state = state_;
    // The service holds nothing but the state, so the steps need not outlive it.
    willSwitchUser([state, uid, previous, completion](std::optional<Error> switchError) {
        UMUserManagerService service(state);
        if (auto r = service.setCurrentUser(uid); !r) {
            if (completion) completion(r.error());
            return;
        }
        if (!previous || *previous == std::int64_t(uid)) {
            if (completion) completion(switchError);
            return;
        }
        service.uploadContent(std::uint32_t(*previous), [switchError, completion](std::optional<Error> uploadError) {
            if (completion) completion(switchError ? switchError : uploadError);
        });
    });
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
